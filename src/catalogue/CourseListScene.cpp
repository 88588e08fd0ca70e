/*
 * Fills the pager with one card for each cached course and opens it on the current one. The base
 * initUI runs first because it makes the scroll view, and the page is chosen last, when the cards
 * that setPageIndex scales are in place.
 */
#include "catalogue/CourseListScene.h"

#include "api/ApiManager.h"
#include "catalogue/CourseDataRetry.h"
#include "catalogue/ZintraCourse.h"
#include "progress/LessonHelper.h"

namespace {

constexpr float kCardBottom = 100;

}  // namespace

engine::RefPtr<CourseListScene> CourseListScene::create(SceneType type) {
    return createScene<CourseListScene>(type);
}

void CourseListScene::initUI() {
    CourseList::initUI();
    const std::vector<CoursePreviewInfo> courses = ApiManager::getInstance()->getCoursePreviews();
    if (courses.empty()) {
        course_data_retry::showDisconnect(*this, {255, 255, 255});
        return;
    }
    setScrollPagesCount(static_cast<int>(courses.size()));
    initBottomDots("card/dota.png", "card/dot.png");

    const float width = scrollView->getContentSize().width;
    const std::string current = LessonHelper::getCurrentCourseKEY();
    int currentPage = 0;
    for (size_t i = 0; i < courses.size(); ++i) {
        auto card = ZintraCourse::create(courses[i]);
        if (!card) {
            // The page of a card that could not be made stays empty, so page i, dot i and course i
            // still belong together.
            continue;
        }
        // The middle of page i: with a pager 1000 wide, the third card goes to x = 2500.
        card->setPosition(static_cast<float>(i) * width + width / 2,
                          kCardBottom + card->getContentSize().height / 2);
        card->setName(courses[i].key);
        scrollView->addChild(card);
        if (courses[i].key == current) {
            currentPage = static_cast<int>(i);
        }
    }
    calculateScrollChildScale();
    setPageIndex(currentPage, false);
    // Also when the view lays itself out again on entering the tree.
    scrollView->setInnerContainerPosition({-static_cast<float>(currentPage) * width, 0});
}
