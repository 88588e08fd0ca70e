#pragma once

#include <map>
#include <string>

#include "catalogue/CourseList.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/Widget.h"

// The introduction a signed-out learner sees ("Как заниматься?"): four swipeable pages, each a
// picture, a title and a short text, over page dots, and "Начать заниматься", which leads to
// the login screen. A login-group screen (no tab bar). Main thread; owned by the node tree.
//
// The pictures are large, so only those of the current page and its neighbours are decoded:
// a page is laid out from its picture's size alone, and its picture ("picture<page>") gets its
// pixels when the pager comes next to the page.
class MainIntroView : public CourseList {
public:
    static constexpr int kPages = 4;

    static engine::RefPtr<MainIntroView> create(SceneType type);

    void initUI() override;
    // Fills page `page` (1 to 4) with its picture "intro/int<page>.png", `title` and `text`.
    void addTextPic(int page, const std::string& title, const std::string& text);
    // Moves to `page` as the pager does, then loads the pictures of that page and its
    // neighbours.
    void setPageIndex(int page, bool animated) override;
    // "Начать заниматься": on touch end, the login screen.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType);

private:
    friend class TeacherBaseScene;
    MainIntroView() = default;

    // Pictures laid out but not loaded yet, by page index (from 0).
    std::map<int, engine::RefPtr<engine::Sprite>> waitingPictures;
};
