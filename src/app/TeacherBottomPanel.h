#pragma once

#include <vector>

#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Layout.h"

// The tab bar at the bottom of the normal screens: "Занятия" (courses) and "Кабинет"
// (profile), the profile tab carrying the signed-in user's photo. A tap anywhere on a tab (its
// icon, its label or the bar around them) switches to its screen. Owned by SceneManager's main
// frame; main thread.
class TeacherBottomPanel : public engine::Layout {
public:
    // The tab index.
    enum BottomPanelButtonType { Courses = 0, Profile = 1 };

    static engine::RefPtr<TeacherBottomPanel> create();
    bool init() override;

    // Every tab normal and enabled, then `index` (when it is a tab) pressed and disabled.
    void setActiveBtn(int index);
    // Reloads the user's photo over the profile tab; nothing when nobody is signed in.
    void updateUserAvatar();
    // The tabs' touch handler (by the tag of the tab's touch area).
    void press(engine::Ref* sender, engine::Widget::TouchEventType type);

    engine::Button* getTabButton(int index) const;
    engine::Label* getTabLabel(int index) const;

protected:
    TeacherBottomPanel() = default;

private:
    // Per tab: the touch area, the icon and the label.
    std::vector<engine::RefPtr<engine::Layout>> areas;
    std::vector<engine::RefPtr<engine::Button>> buttons;
    std::vector<engine::RefPtr<engine::Label>> labels;
};
