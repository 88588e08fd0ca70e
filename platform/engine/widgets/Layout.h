#pragma once

#include <string>

#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Widget.h"

namespace engine {

// A widget that holds others, with an optional background (a solid colour, a gradient or a
// picture) filling its content size, and optional clipping of its children. Touch is off by
// default. Main thread.
class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };

    static RefPtr<Layout> create();
    bool init() override;

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return colorType_; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundColor() const { return color_; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return colorOpacity_; }
    void setBackGroundColorVector(const Vec2& direction);
    // A picture behind the children, stretched (nine-slice when scale9 is on).
    void setBackGroundImage(const std::string& name);
    void setBackGroundImageScale9Enabled(bool enabled);
    void setBackGroundImageCapInsets(const Rect& insets);
    void removeBackGroundImage();

    void setContentSize(const Size& size) override;

protected:
    Layout() = default;
    // Called after the content size changed (subclasses lay out their parts).
    virtual void onSizeChanged() {}

private:
    void updateBackground();

    BackGroundColorType colorType_ = BackGroundColorType::NONE;
    Color3B color_;
    Color3B startColor_;
    Color3B endColor_;
    uint8_t colorOpacity_ = 255;
    Vec2 direction_{0, -1};
    RefPtr<LayerColor> solid_;
    RefPtr<LayerGradient> gradient_;
    RefPtr<Scale9Sprite> image_;
    bool imageScale9_ = false;
};

}  // namespace engine
