#pragma once

#include <string>

#include "catalogue/CourseList.h"
#include "engine/widgets/Widget.h"

// The introduction a signed-out learner sees ("Как заниматься?"): four swipeable pages, each a
// picture, a title and a short text, over page dots, and "Начать заниматься", which leads to
// the login screen. A login-group screen (no tab bar). Main thread; owned by the node tree.
class MainIntroView : public CourseList {
public:
    static constexpr int kPages = 4;

    static engine::RefPtr<MainIntroView> create(SceneType type);

    void initUI() override;
    // Fills page `page` (1 to 4) with its picture "intro/int<page>.png", `title` and `text`.
    void addTextPic(int page, const std::string& title, const std::string& text);
    // "Начать заниматься": on touch end, the login screen.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType);

private:
    friend class TeacherBaseScene;
    MainIntroView() = default;
};
