#pragma once

#include <string>
#include <vector>

#include "app/TeacherBaseScene.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Widget.h"

// The profile ("Кабинет"): the user's photo, name and address; for staff accounts the
// test-mode switch; "Начать заниматься" (the current course's themes); the daily reminder's
// time and switch (ReminderRow); the feedback form; the maker's other apps (setting
// "other_apps", hidden when empty); the app's version; and "Выход", which asks before it
// signs out. All in one vertical scroll view. The back key sends the app
// to the home screen. Main thread; owned by the node tree.
class ProfileScene : public TeacherBaseScene {
public:
    static constexpr engine::Color3B kBarColor{5, 170, 239};
    static constexpr engine::Color3B kGreyText{100, 100, 100};
    static constexpr engine::Color3B kDarkText{50, 50, 50};

    // One of the maker's other apps, from the setting "other_apps":
    // "Title|https://store/page;Title 2|https://..." (entries without an http(s) link are
    // left out).
    struct OtherApp {
        std::string title;
        std::string url;
        bool operator==(const OtherApp&) const = default;
    };
    static std::vector<OtherApp> getOtherApps();

    static engine::RefPtr<ProfileScene> create(SceneType type);

    void initUI() override;
    // "Выход": the alert "Вы действительно хотите выйти из профиля?"; "Да" signs out and
    // opens the main login screen, anything else changes nothing.
    void exitProfile(engine::Ref* sender, engine::Widget::TouchEventType type);
    void openFeedback(engine::Ref* sender, engine::Widget::TouchEventType type);
    void startCourse(engine::Ref* sender, engine::Widget::TouchEventType type);

    engine::ScrollView* getScrollView() const { return scrollView_.get(); }
    // Null for ordinary users.
    engine::CheckBox* getTestModeBox() const { return testModeBox_.get(); }

private:
    friend class TeacherBaseScene;
    ProfileScene() = default;

    // The nodes of the scroll content, top to bottom, each with the space above it.
    struct Item {
        engine::RefPtr<engine::Node> node;
        float spaceAbove;
    };
    void addUserItems(std::vector<Item>& items);
    void addAppItems(std::vector<Item>& items);
    // A full-width row of height 200 with a #EFEFEF line along its top edge.
    engine::RefPtr<engine::Widget> createRow(const std::string& name, const std::string& normal,
                                             const std::string& pressed,
                                             engine::Widget::TouchCallback onTouch);

    engine::RefPtr<engine::ScrollView> scrollView_;
    engine::RefPtr<engine::CheckBox> testModeBox_;
};
