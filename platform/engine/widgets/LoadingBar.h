#pragma once

#include <string>

#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetPicture.h"

namespace engine {

// A bar picture shown in part: `percent` of its width from the left (or from the right).
// With scale9 on the picture is a nine-slice stretched to that width; otherwise it is cut.
// Main thread.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static RefPtr<LoadingBar> create();
    static RefPtr<LoadingBar> create(const std::string& texture, float percent = 0,
                                     TextureResType type = TextureResType::LOCAL);
    bool init() override;

    void loadTexture(const std::string& texture, TextureResType type = TextureResType::LOCAL);
    // Clamped to 0-100.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(const Rect& insets);
    void setContentSize(const Size& size) override;
    // The part shown now, in the bar's space.
    Rect getShownRect() const;

protected:
    LoadingBar() = default;

private:
    void layoutBar();

    RefPtr<Scale9Sprite> bar_;
    RefPtr<SpriteFrame> full_;  // the whole picture
    float percent_ = 0;
    Direction direction_ = Direction::LEFT;
    bool scale9_ = false;
    bool customSize_ = false;
};

}  // namespace engine
