/*
 * Opens the details sheet of a course from its card in the course list and checks how it comes,
 * what it blocks and the ways it goes. Each test starts on the course list with two courses, and
 * the sheet is then laid over that screen as a child of the main scene. It slides in and out over
 * a fixed time, so the tests advance the clock before they look at its final place or expect it to
 * be gone. An open sheet also holds one back key callback, which has to be given back when it
 * closes.
 */
#include <gtest/gtest.h>

#include "CourseCatalogueFixture.h"
#include "app/BackKeyAndroidHelper.h"
#include "catalogue/CourseListScene.h"
#include "catalogue/ReadMoreView.h"
#include "catalogue/ZintraCourse.h"
#include "progress/LessonHelper.h"

namespace {

class ReadMoreViewTest : public CourseCatalogueFixture {
protected:
    void SetUp() override {
        CourseCatalogueFixture::SetUp();
        // Two courses, so that the pager below has a second page to turn to and the current course
        // can be a different one from the card pressed.
        holdCourses({{.key = "class1", .name = "Первый"}, {.key = "class2", .name = "Второй"}});
        list = open<CourseListScene>(SceneType::CourseListScene);
        // A fatal failure during set-up keeps the test body from running, so the tests can use
        // both pointers without checking them again.
        ASSERT_NE(list, nullptr);
        card = dynamic_cast<ZintraCourse*>(
            list->getScrollView()->getInnerContainer()->getChildByName("class1"));
        ASSERT_NE(card, nullptr);
    }
    // The details sheets lying over the screen.
    static std::vector<ReadMoreView*> sheets() {
        std::vector<ReadMoreView*> found;
        for (const auto& child : SceneManager::getMainScene()->getChildren()) {
            if (auto* sheet = dynamic_cast<ReadMoreView*>(child.get())) {
                found.push_back(sheet);
            }
        }
        return found;
    }
    void tapReadMore() {
        engine().tap(centreOf(*card->getReadMoreButton()));
        // Gives the press one frame to take effect, so the callers can look for the sheet straight
        // away.
        engine().advanceFrames(1);
    }

    // Both pointers belong to the open course list and are of use only as long as that scene is
    // showing.
    CourseListScene* list = nullptr;
    ZintraCourse* card = nullptr;
};

TEST_F(ReadMoreViewTest, SlidesUpWithTheCourseAndTheBackKeyClosesIt) {
    // Selects the other course first, so that the check after the press proves that the press
    // itself changed the selection.
    LessonHelper::setCurrentCourseKEY("class2");
    tapReadMore();
    EXPECT_EQ(LessonHelper::getCurrentCourseKEY(), "class1");
    ASSERT_EQ(sheets().size(), 1u);
    ReadMoreView* sheet = sheets()[0];
    EXPECT_EQ(sheet->getLocalZOrder(), 1);
    // The sheet starts below the screen and rises to 0.
    EXPECT_LT(sheet->getPositionY(), 0);
    engine().advanceSeconds(ReadMoreView::kSlideSeconds);
    EXPECT_EQ(sheet->getPosition(), engine::Vec2(0, 0));
    EXPECT_NE(findText(*sheet, "Подробнее"), nullptr);
    EXPECT_NE(findText(*sheet, "Первый"), nullptr);
    EXPECT_NE(findText(*sheet, "выделением"), nullptr);  // the full description, marked up
    EXPECT_NE(findText(*sheet, "9 уроков"), nullptr);

    engine().pressBack();
    // Closing only begins here; the sheet still exists while it slides out, so its pointer can be
    // read. A little more than the slide time must pass before it is gone.
    EXPECT_TRUE(sheet->isClosing());
    engine().advanceSeconds(ReadMoreView::kSlideSeconds + 0.1);
    EXPECT_TRUE(sheets().empty());
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
    // The key goes to the course list again.
    EXPECT_EQ(BackKeyAndroidHelper::popupCallbackCount(), 0u);
}

TEST_F(ReadMoreViewTest, PressedAgainWhileSlidingInOpensNothingMore) {
    tapReadMore();
    engine().advanceSeconds(0.1);
    tapReadMore();  // the sheet is still low: the button may be uncovered
    // Calls the handler directly as well, so that a press surely reaches the button even where the
    // sheet already covers it.
    card->touchBackEvent(card->getReadMoreButton(), engine::Widget::TouchEventType::ENDED);
    engine().advanceSeconds(ReadMoreView::kSlideSeconds);
    EXPECT_EQ(sheets().size(), 1u);
    // A second registration would leave one callback behind after the sheet is closed, and the
    // back key would no longer reach the course list.
    EXPECT_EQ(BackKeyAndroidHelper::popupCallbackCount(), 1u);

    // Once it is gone the button opens a sheet again.
    sheets()[0]->close();
    engine().advanceSeconds(ReadMoreView::kSlideSeconds + 0.1);
    ASSERT_TRUE(sheets().empty());
    tapReadMore();
    EXPECT_EQ(sheets().size(), 1u);
}

TEST_F(ReadMoreViewTest, SwallowsTouchesOverItsArea) {
    tapReadMore();
    engine().advanceSeconds(ReadMoreView::kSlideSeconds);
    // The card's main button lies under the sheet's white area.
    engine().tap(centreOf(*card->getStartButton()));
    engine().advanceFrames(1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
    // So does the tab bar.
    engine().tap({100, 100});
    engine().advanceFrames(1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
    // A swipe over the sheet's title, above its scroll view, does not turn the pager below.
    const engine::Vec2 title = centreOf(*findText(*sheets().at(0), "Первый"));
    // A swipe of 800 to the left would otherwise bring up the second course, so page 0 shows that
    // the sheet kept the gesture.
    swipe(title, title - engine::Vec2(800, 0));
    engine().advanceSeconds(1);
    EXPECT_EQ(list->getPageIndex(), 0);
    EXPECT_EQ(sheets().size(), 1u);
}

TEST_F(ReadMoreViewTest, StartButtonClosesTheSheetAndOpensThemes) {
    tapReadMore();
    engine().advanceSeconds(ReadMoreView::kSlideSeconds);
    ReadMoreView* sheet = sheets().at(0);
    engine::Node* start = sheet->getScrollView()->getInnerContainer()->getChildByName("start");
    ASSERT_NE(start, nullptr);
    engine().tap(centreOf(*start));
    engine().advanceFrames(1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
    // The new screen is there before the sheet has gone. The sheet hangs on the main scene and not
    // on the course list, so it can still finish its slide over the themes.
    EXPECT_TRUE(sheet->isClosing());
    engine().advanceSeconds(ReadMoreView::kSlideSeconds + 0.1);
    EXPECT_TRUE(sheets().empty());
}

TEST_F(ReadMoreViewTest, CrossOfTheBarClosesTheSheet) {
    tapReadMore();
    engine().advanceSeconds(ReadMoreView::kSlideSeconds);
    ReadMoreView* sheet = sheets().at(0);
    engine::Node* cross = sheet->getChildByName("bar")->getChildByName("close");
    ASSERT_NE(cross, nullptr);
    engine().tap(centreOf(*cross));
    engine().advanceSeconds(ReadMoreView::kSlideSeconds + 0.1);
    EXPECT_TRUE(sheets().empty());
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
}

}  // namespace
