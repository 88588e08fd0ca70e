#pragma once

#include <functional>
#include <string>

#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetPicture.h"

namespace engine {

// A box with a cross that a tap turns on and off. Main thread.
//
// Pictures: background, background while pressed, cross, and the disabled versions of the
// background and the cross (missing ones fall back to the normal ones). A completed tap flips
// the state and tells the listener SELECTED or UNSELECTED; setSelected does not.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static RefPtr<CheckBox> create();
    static RefPtr<CheckBox> create(const std::string& background, const std::string& cross,
                                   TextureResType type = TextureResType::LOCAL);
    static RefPtr<CheckBox> create(const std::string& background,
                                   const std::string& backgroundSelected, const std::string& cross,
                                   const std::string& backgroundDisabled,
                                   const std::string& crossDisabled,
                                   TextureResType type = TextureResType::LOCAL);
    bool init() override;

    void loadTextures(const std::string& background, const std::string& backgroundSelected,
                      const std::string& cross, const std::string& backgroundDisabled,
                      const std::string& crossDisabled,
                      TextureResType type = TextureResType::LOCAL);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }
    void setContentSize(const Size& size) override;

protected:
    CheckBox() = default;
    void onTouchEnded(const Touch& touch) override;
    void onPressStateChanged() override;

private:
    RefPtr<Scale9Sprite> load(const std::string& name, TextureResType type, int z);
    void layoutPictures();

    RefPtr<Scale9Sprite> background_;
    RefPtr<Scale9Sprite> backgroundSelected_;
    RefPtr<Scale9Sprite> cross_;
    RefPtr<Scale9Sprite> backgroundDisabled_;
    RefPtr<Scale9Sprite> crossDisabled_;
    bool selected_ = false;
    bool customSize_ = false;
    EventCallback eventCallback_;
};

}  // namespace engine
