/*
 * Runs the catalogue's screens against courses that the fixture puts into the document cache: the
 * paged course list, the level cards and the introduction. Some tests open a whole screen, drive
 * it with swipes and taps on the manual clock, and read the page, the scales or the current scene;
 * others build a single ZintraCourse card from a CoursePreviewInfo and read its labels. A screen
 * reads its data when it is opened, so courses and the stored current course have to be set before
 * `open`. Tests that need a clean state for each case call TearDown and SetUp inside their loop.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CourseCatalogueFixture.h"
#include "api/ApiManager.h"
#include "catalogue/CataloguePictures.h"
#include "catalogue/CourseListScene.h"
#include "catalogue/CourseQuickSelect.h"
#include "catalogue/MainIntroView.h"
#include "catalogue/ZintraCourse.h"
#include "progress/LessonHelper.h"
#include "support/Wait.h"

namespace {

class CourseListTest : public CourseCatalogueFixture {
protected:
    CourseListScene* openCourseList() { return open<CourseListScene>(SceneType::CourseListScene); }
    CourseQuickSelect* openLevelCards() {
        return open<CourseQuickSelect>(SceneType::CourseQuickSelect);
    }
    // A point in the middle of the pager, `x` from the left.
    static engine::Vec2 pagerPoint(const CourseList& list, float x) {
        // Local coordinates of the scroll view are converted, so the point stays on the visible
        // pager whatever page the inner container is scrolled to.
        return list.getScrollView()->convertToWorldSpace(
            {x, list.getScrollView()->getContentSize().height / 2});
    }
    static float pagerWidth(const CourseList& list) {
        return list.getScrollView()->getContentSize().width;
    }
    static ZintraCourse* card(const CourseList& list, size_t page) {
        // The children of the inner container are in page order. A page that does not exist throws
        // from `at`, and a child that is not a card gives null.
        return dynamic_cast<ZintraCourse*>(
            list.getScrollView()->getInnerContainer()->getChildren().at(page).get());
    }
    // The retry area of the screen's no-network block.
    void tapRetry(const TeacherBaseScene& screen) {
        engine::Node* block = screen.getChildByName("disconnect");
        ASSERT_NE(block, nullptr);
        // The retry area is the last child of the block, so the order in which the block adds its
        // children matters here.
        engine().tap(centreOf(*block->getChildren().back()));
    }
    // The screen that replaced `screen` once its request ended (null when none came).
    TeacherBaseScene* waitForRebuild(TeacherBaseScene& screen) {
        // Only a weak pointer may be held here, as the sign that the rebuild is done is that the
        // old screen has been freed. The caller's pointer to that screen is dead afterwards and
        // has to be replaced by the result.
        engine::WeakPtr<TeacherBaseScene> old(&screen);
        // Frames are advanced within the wait, because the clock is manual and the screen would
        // otherwise stand still while the main thread's tasks run.
        const bool replaced = testing_support::runMainThreadUntil([&] {
            engine().advanceFrames(1);
            return old.expired();
        });
        return replaced ? SceneManager::getCurrScene() : nullptr;
    }
    static ZintraCourse* cardNamed(const CourseList& list, const std::string& key) {
        // Cards carry their course key as node name; null means that the list has no card for it.
        return dynamic_cast<ZintraCourse*>(
            list.getScrollView()->getInnerContainer()->getChildByName(key));
    }
};

// Only the keys differ; names, counts and texts are the defaults of `Course`, and none of the
// three is hidden.
const std::vector<CourseCatalogueFixture::Course> kThreeCourses = {
    {.key = "class1"}, {.key = "class2"}, {.key = "class3"}};

// Each case starts on page `from`, drags by `dx` and expects page `want`. The limit is a tenth of
// the pager's width: 5 units less snaps back, 5 units more turns the page. A drag of half the
// width at either end changes nothing, and one drag never turns more than one page.
TEST_F(CourseListTest, SwipesLongerThanATenthTurnOnePageAndStopAtTheEnds) {
    holdCourses(kThreeCourses);
    CourseListScene* list = openCourseList();
    ASSERT_NE(list, nullptr);
    const float w = pagerWidth(*list);
    struct Case {
        const char* what;
        int from;
        float dx;  // finger travel, + to the right (one page back)
        int want;
    };
    const Case cases[] = {
        {"short swipe forward snaps back", 0, -(w / 10 - 5), 0},
        {"long swipe forward", 0, -(w / 10 + 5), 1},
        {"long swipe back", 1, w / 2, 0},
        {"back from the first page", 0, w / 2, 0},
        {"forward to the last page", 1, -w / 2, 2},
        {"forward past the last page", 2, -w / 2, 2},
        {"short swipe back snaps back", 2, w / 10 - 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Jumps without animation, so a case does not depend on where the one before it ended.
        list->setPageIndex(c.from, false);
        // Starting on the side opposite to the travel keeps the finger on the pager: half a width
        // to the left goes from 0.8 w to 0.3 w, to the right from 0.2 w to 0.7 w.
        const float startX = c.dx < 0 ? w * 0.8f : w * 0.2f;
        swipe(pagerPoint(*list, startX), pagerPoint(*list, startX + c.dx));
        engine().advanceSeconds(1);
        EXPECT_EQ(list->getPageIndex(), c.want);
        // The inner container moves left as the page number grows: page 2 stands at -2 w.
        EXPECT_FLOAT_EQ(list->getScrollView()->getInnerContainerPosition().x,
                        -static_cast<float>(c.want) * w);
        EXPECT_EQ(list->getDotMarker()->getPosition(),
                  list->getBottomDots().at(static_cast<size_t>(c.want))->getPosition());
        // The centred card at full size, a neighbour smaller, two pages off smaller still.
        EXPECT_NEAR(card(*list, static_cast<size_t>(c.want))->getScale(), 1.0f, 1e-4);
        const size_t neighbour = c.want == 0 ? 1 : static_cast<size_t>(c.want - 1);
        EXPECT_NEAR(card(*list, neighbour)->getScale(), 0.95f, 1e-4);
        // From page 0 the far card is 2, and from page 2 it is 0, both two pages away at 0.9. Page
        // 1 has no card that far off, so card 0 is taken again and 0.95 is expected.
        const size_t far = c.want == 2 ? 0 : (c.want == 0 ? 2 : 0);
        EXPECT_NEAR(card(*list, far)->getScale(), c.want == 1 ? 0.95f : 0.9f, 1e-4);
    }
}

// The finger goes down on the start button and then drags half a width to the left. The pager must
// take the touch over from the button, or the swipe would either do nothing or open the course.
TEST_F(CourseListTest, SwipeThatBeginsOnACardButtonStillTurnsThePage) {
    holdCourses(kThreeCourses);
    CourseListScene* list = openCourseList();
    ASSERT_NE(list, nullptr);
    const engine::Vec2 start = centreOf(*card(*list, 0)->getStartButton());
    swipe(start, start - engine::Vec2(pagerWidth(*list) / 2, 0));
    engine().advanceSeconds(1);
    EXPECT_EQ(list->getPageIndex(), 1);
    // The drag was not a press of the button: still the course list.
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
}

TEST_F(CourseListTest, OpensOnTheCurrentCourseOrTheFirst) {
    struct Case {
        const char* current;  // nullptr: none stored
        int want;
    };
    // The last case stores a key that is not in the list, which must open the first page just as
    // having no stored key does.
    const Case cases[] = {{"class3", 2}, {"class2", 1}, {nullptr, 0}, {"gone", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current ? c.current : "(none)");
        // A new run gets a new folder, so the course stored by the case before is gone; the case
        // without one depends on that.
        TearDown();
        SetUp();
        holdCourses(kThreeCourses);
        if (c.current) {
            LessonHelper::setCurrentCourseKEY(c.current);
        }
        CourseListScene* list = openCourseList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getPageIndex(), c.want);
        EXPECT_FLOAT_EQ(list->getScrollView()->getInnerContainerPosition().x,
                        -static_cast<float>(c.want) * pagerWidth(*list));
        EXPECT_EQ(list->getScrollPagesCount(), 3);
        EXPECT_EQ(list->getBottomDots().size(), 3u);
    }
}

// The word depends on the last digit, except that 11 to 14 take the form of 5: 21 goes with 1, 22
// with 2, but 11 and 111 with 5. Zero takes that form too. All four counts of a card get the same
// number, so each noun is tested with every form.
TEST_F(CourseListTest, CardCountsTakeTheirRussianFormsAndAbsentCountsAreLeftOut) {
    struct Case {
        int n;
        const char* lessons;
    };
    const Case cases[] = {
        {1, "1 урок"},       {21, "21 урок"},   {101, "101 урок"}, {2, "2 урока"},
        {3, "3 урока"},      {4, "4 урока"},    {22, "22 урока"},  {0, "0 уроков"},
        {5, "5 уроков"},     {11, "11 уроков"}, {12, "12 уроков"}, {14, "14 уроков"},
        {111, "111 уроков"},
    };
    buildBaseScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The card is built straight from this record, so no course list has to be held.
        CoursePreviewInfo course;
        course.key = "class1";
        course.lessons = c.n;
        course.atoms = c.n;
        course.tests = c.n;
        course.hours = c.n;
        auto card = ZintraCourse::create(course);
        ASSERT_NE(card, nullptr);
        const auto counts = textsNamed(*card, "count");
        // The labels come in a fixed order, which the indexes below rely on: lessons, atoms,
        // tests, hours.
        ASSERT_EQ(counts.size(), 4u);
        EXPECT_EQ(counts[0], c.lessons);
        const std::string number = std::to_string(c.n);
        // Cuts the number off to leave the word with its leading space: "21 урок" gives " урок".
        // The comparisons are on the whole string, so " урока" is not mistaken for " урок". The
        // result picks the form of the other three nouns.
        const std::string form = counts[0].substr(number.size());
        const std::string videos = form == " урок"    ? " видеообъяснение"
                                   : form == " урока" ? " видеообъяснения"
                                                      : " видеообъяснений";
        const std::string tests = form == " урок"    ? " упражнение"
                                  : form == " урока" ? " упражнения"
                                                     : " упражнений";
        const std::string hours = form == " урок"    ? " час занятий"
                                  : form == " урока" ? " часа занятий"
                                                     : " часов занятий";
        EXPECT_EQ(counts[1], number + videos);
        EXPECT_EQ(counts[2], number + tests);
        EXPECT_EQ(counts[3], number + hours);
    }

    CoursePreviewInfo absent;  // every count −1: the server sent none
    absent.key = "class1";
    absent.atoms = 18;
    auto card = ZintraCourse::create(absent);
    ASSERT_NE(card, nullptr);
    // Of the four labels only the one for atoms may exist, so an absent count must not show up as
    // -1 or as 0.
    EXPECT_EQ(textsNamed(*card, "count"), std::vector<std::string>{"18 видеообъяснений"});
}

TEST_F(CourseListTest, MainButtonAndPercentFollowTheProgress) {
    struct Case {
        int progress;
        const char* title;
        const char* percent;
    };
    // The title changes with the first percent, and 100 still says "continue". A negative progress
    // is treated as 0 in both the title and the percentage.
    const Case cases[] = {
        {0, "Начать заниматься", "0 %"},
        {1, "Продолжить занятия", "1 %"},
        {100, "Продолжить занятия", "100 %"},
        {-5, "Начать заниматься", "0 %"},
    };
    buildBaseScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        CoursePreviewInfo course;
        course.key = "class1";
        course.progress = c.progress;
        auto card = ZintraCourse::create(course);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->getStartButton()->getTitleText(), c.title);
        EXPECT_EQ(textsNamed(*card, "progress_percent"), std::vector<std::string>{c.percent});
        EXPECT_EQ(card->getReadMoreButton()->getTitleText(), "Подробнее >");
    }
}

TEST_F(CourseListTest, TheCardCountsTheLessonsTheProgressStoreHoldsFinished) {
    // Four counted lessons (published, with knowledges), one unpublished and one without
    // knowledges, which count for nothing; the server's list still says 0 %.
    holdCourses({{.key = "class1", .progress = 0}});
    ApiManager* api = ApiManager::getInstance();
    api->saveCourseData(R"({"blocks": [
        {"n": 1, "lessons": [
            {"lesson_id": 1, "published": 1, "knowledge_count": 4},
            {"lesson_id": 2, "published": 1, "knowledge_count": 2},
            {"lesson_id": 3, "published": 1, "knowledge_count": 0},
            {"lesson_id": 4, "published": 0, "knowledge_count": 2}]},
        {"n": 2, "lessons": [
            {"lesson_id": 5, "published": 1, "knowledge_count": 2, "completed_rank": 0.5},
            {"lesson_id": 6, "published": 1, "knowledge_count": 2, "is_test": 2}]}]})",
                        "class1");
    // Makes the API client take up the document saved above. The callbacks are empty because the
    // outcome is read through the card.
    api->requestCourse(
        "class1", [] {}, [] {});
    buildBaseScene();
    // Builds a new card on each call, because the preview info is asked for again each time and a
    // card made earlier would show the old figures. The counted lessons are 1, 2, 5 and 6; with
    // only 5 completed the card shows 1 of 4, or 25 %.
    const auto shown = [&] {
        auto card = ZintraCourse::create(api->getCoursePreviewInfo("class1"));
        return std::make_pair(card->getStartButton()->getTitleText(),
                              textsNamed(*card, "progress_percent").at(0));
    };
    // The lesson the server reports completed.
    EXPECT_EQ(shown(), std::make_pair(std::string("Продолжить занятия"), std::string("25 %")));
    // A lesson finished on this device counts at once, as in the theme and lesson lists.
    LessonHelper::setFinishedLessonID("class1", 1);
    // Lesson 1 from the device joins lesson 5 from the server: 2 of 4 make 50 %.
    EXPECT_EQ(shown(), std::make_pair(std::string("Продолжить занятия"), std::string("50 %")));
    // Lessons that count for nothing stay so.
    LessonHelper::setFinishedLessonID("class1", 3);
    // If lessons 3 and 4 did count, the result would be 4 of 6, about 67 %, instead of the 50 %
    // expected below.
    LessonHelper::setFinishedLessonID("class1", 4);
    EXPECT_EQ(
        textsNamed(*ZintraCourse::create(api->getCoursePreviewInfo("class1")), "progress_percent"),
        std::vector<std::string>{"50 %"});
}

TEST_F(CourseListTest, StartPictureFallsBackToTheFirstCourse) {
    buildBaseScene();
    struct Case {
        const char* key;
        const char* picture;
    };
    // A key without a picture of its own gets the one of `class1`. A key that carries a path is
    // handled as unknown too, although the plain key "travel" has a picture.
    const Case cases[] = {
        {"travel", "travel_start_preview.png"},           {"class1", "class1_start_preview.png"},
        {"nosuch", "class1_start_preview.png"},           {"", "class1_start_preview.png"},
        {"../assets/travel", "class1_start_preview.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(catalogue_pictures::coursePreview(c.key), c.picture);
    }
    // The fallback has to hold for a whole card as well: an unknown key still yields a card with
    // its preview node.
    CoursePreviewInfo course;
    course.key = "nosuch";
    auto card = ZintraCourse::create(course);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->getChildByName("preview"), nullptr);
}

TEST_F(CourseListTest, CardButtonsMakeTheCourseCurrentAndOpenThemes) {
    holdCourses(kThreeCourses);
    CourseListScene* list = openCourseList();
    ASSERT_NE(list, nullptr);
    // A drag of 0.6 w to the left is well over the tenth needed and brings up the second course.
    swipe(pagerPoint(*list, pagerWidth(*list) * 0.8f), pagerPoint(*list, pagerWidth(*list) * 0.2f));
    // The page must have settled first, since the tap below aims at the place where the button is
    // at that moment.
    engine().advanceSeconds(1);
    engine().tap(centreOf(*card(*list, 1)->getStartButton()));
    engine().advanceFrames(1);
    // The key belongs to the card that was tapped, not to the first course, and it has to be
    // stored for the theme screen that opens.
    EXPECT_EQ(LessonHelper::getCurrentCourseKEY(), "class2");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
}

// The hidden flag concerns the level cards alone: the course list still has three pages, while the
// cards leave the course out and close the gap.
TEST_F(CourseListTest, HiddenCourseIsListedButNotAmongTheLevelCards) {
    holdCourses({{.key = "class1"}, {.key = "travel", .hidden = true}, {.key = "class3"}});
    CourseListScene* list = openCourseList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getScrollPagesCount(), 3);
    EXPECT_NE(cardNamed(*list, "travel"), nullptr);

    CourseQuickSelect* levels = openLevelCards();
    ASSERT_NE(levels, nullptr);
    engine::Node* inner = levels->getScrollView()->getInnerContainer();
    EXPECT_NE(inner->getChildByName("class1"), nullptr);
    EXPECT_EQ(inner->getChildByName("travel"), nullptr);
    EXPECT_NE(inner->getChildByName("class3"), nullptr);
    // The first card lies below the heading, the second below the first.
    const engine::Rect first = inner->getChildByName("class1")->getBoundingBox();
    const engine::Rect second = inner->getChildByName("class3")->getBoundingBox();
    EXPECT_LT(first.getMaxY(), inner->getChildByName("heading")->getBoundingBox().getMinY());
    // With y growing upwards, the second card's upper edge lies 50 units below the first one's
    // lower edge. The distance is the same as between neighbours, so the hidden course takes up no
    // room.
    EXPECT_FLOAT_EQ(second.getMaxY(), first.getMinY() - 50);
}

// Hiding every course would leave the screen without a card to choose, so in that case the flag is
// ignored and all of them are shown.
TEST_F(CourseListTest, LevelCardsShowEveryCourseWhenAllAreHidden) {
    holdCourses({{.key = "class1", .hidden = true}, {.key = "travel", .hidden = true}});
    CourseQuickSelect* levels = openLevelCards();
    ASSERT_NE(levels, nullptr);
    engine::Node* inner = levels->getScrollView()->getInnerContainer();
    EXPECT_NE(inner->getChildByName("class1"), nullptr);
    EXPECT_NE(inner->getChildByName("travel"), nullptr);
}

TEST_F(CourseListTest, LevelCardMakesItsCourseCurrentAndOpensTheCourseList) {
    holdCourses(kThreeCourses);
    CourseQuickSelect* levels = openLevelCards();
    ASSERT_NE(levels, nullptr);
    // Finds the card by its text, which contains the course key and so exists only once.
    ASSERT_TRUE(tapText(*levels, "Подзаголовок class2"));
    EXPECT_EQ(LessonHelper::getCurrentCourseKEY(), "class2");
    auto* list = current<CourseListScene>();
    ASSERT_NE(list, nullptr);
    // The course list opens on the course just chosen: `class2` is the second, so its page index
    // is 1.
    EXPECT_EQ(list->getPageIndex(), 1);
}

// Without any course both course screens offer the no-network block (and no dot marker); its
// retry asks again and rebuilds the screen, with the courses once they are there.
TEST_F(CourseListTest, EmptyCourseListOffersARetryThatRebuilds) {
    for (SceneType type : {SceneType::CourseListScene, SceneType::CourseQuickSelect}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Starts again for each type, because the list saved at the end of the first round would
        // keep the second from being empty.
        TearDown();
        SetUp();
        // Opened as the common base class, since the two screens share no closer type that the
        // checks need.
        TeacherBaseScene* screen = open<TeacherBaseScene>(type);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->getChildByName("disconnect"), nullptr);
        // Only the course list has dots; for the level cards the cast gives null and the checks
        // are skipped.
        if (auto* list = current<CourseListScene>()) {
            EXPECT_TRUE(list->getBottomDots().empty());
            EXPECT_EQ(list->getDotMarker(), nullptr);
        }

        // The retry fails (no server): touches are locked while it runs; then a fresh block,
        // touches unlocked, no loader left.
        tapRetry(*screen);
        // The lock is a layout over the content: visible means that touches are blocked.
        EXPECT_TRUE(SceneManager::getLockContentLayout()->isVisible());
        // The pointer is replaced because the old screen has been freed by the time the wait ends.
        screen = waitForRebuild(*screen);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getSceneType(), type);
        // A failed request also rebuilds the screen, so the block found here is a new one that can
        // be tapped again.
        EXPECT_NE(screen->getChildByName("disconnect"), nullptr);
        EXPECT_FALSE(SceneManager::getLockContentLayout()->isVisible());
        EXPECT_EQ(screen->getChildByName("loader"), nullptr);

        // With the list in the cache the next retry shows the courses.
        ApiManager::getInstance()->saveCourseListData(
            "[{\"key\":\"class1\",\"name_ru\":\"Курс\",\"short_preview_title\":\"Уровень\"}]");
        // Taps the block of the rebuilt screen; the request now finds the saved list and the
        // rebuilt screen has no block.
        tapRetry(*screen);
        screen = waitForRebuild(*screen);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getChildByName("disconnect"), nullptr);
        EXPECT_EQ(screen->getSceneType(), type);
        // The two screens show different fields of the same course, the list `name_ru` and the
        // level cards `short_preview_title`.
        EXPECT_NE(findText(*screen, type == SceneType::CourseListScene ? "Курс" : "Уровень"),
                  nullptr);
    }
}

TEST_F(CourseListTest, IntroductionHasFourPagesAndLeadsToLogin) {
    // The base environment leaves the login screen to the test, and a probe is enough because only
    // its type is checked.
    registerProbeScene(SceneType::MainLoginScene);
    auto* intro = open<MainIntroView>(SceneType::MainIntroView);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getScrollPagesCount(), 4);
    EXPECT_EQ(intro->getBottomDots().size(), 4u);
    EXPECT_FLOAT_EQ(intro->getBottomDots()[0]->getPositionY(), 350);
    const char* titles[] = {"Проходите урок за уроком", "Смотрите видео с учителем",
                            "Выполняйте тренировки", "Сдавайте тесты и экзамены"};
    const float w = pagerWidth(*intro);
    // Swipes after each of the first three pages and not after the last, so the loop ends on index
    // 3. For page 2 the title is expected at 2 w + w / 2, measured in the scrolled content and so
    // independent of the current page.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        engine::Node* title = findText(*intro, titles[page]);
        ASSERT_NE(title, nullptr);
        // Each title is centred on its own page.
        EXPECT_FLOAT_EQ(title->getPositionX(), static_cast<float>(page) * w + w / 2);
        if (page < 3) {
            swipe(pagerPoint(*intro, w * 0.8f), pagerPoint(*intro, w * 0.2f));
            engine().advanceSeconds(1);
        }
    }
    EXPECT_EQ(intro->getPageIndex(), 3);
    // Pages of the introduction keep their size.
    for (const auto& child : intro->getScrollView()->getInnerContainer()->getChildren()) {
        EXPECT_FLOAT_EQ(child->getScaleY(), child->getScaleX());
    }
    // The button is tapped on the last page, where the swipes above have brought the pager.
    ASSERT_TRUE(tapText(*intro, "Начать заниматься"));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
}

// Follows which of the four pictures have a texture while the pages are turned. The picture after
// the current page must be ready before the swipe reaches it, and those further on must wait.
TEST_F(CourseListTest, IntroductionDecodesOnlyThePicturesNextToTheCurrentPage) {
    auto* intro = open<MainIntroView>(SceneType::MainIntroView);
    ASSERT_NE(intro, nullptr);
    engine::Node* content = intro->getScrollView()->getInnerContainer();
    // Pictures are numbered from 1 and page indexes from 0, so page 0 shows "picture1".
    const auto picture = [content](int page) {
        return dynamic_cast<engine::Sprite*>(
            content->getChildByName("picture" + std::to_string(page)));
    };
    // Measured before any swipe, while pictures 3 and 4 are not decoded yet, to be compared with
    // their real sizes at the end.
    std::vector<engine::Size> sizes;
    for (int page = 1; page <= 4; ++page) {
        ASSERT_NE(picture(page), nullptr) << page;
        sizes.push_back(picture(page)->getContentSize());
    }
    // A sprite without a texture is one whose picture has not been decoded.
    const auto loaded = [&picture] {
        std::vector<bool> pages;
        for (int page = 1; page <= 4; ++page) {
            pages.push_back(picture(page)->getTexture() != nullptr);
        }
        return pages;
    };
    // On the first page that is the current picture and the next one.
    EXPECT_EQ(loaded(), (std::vector<bool>{true, true, false, false}));
    const float w = pagerWidth(*intro);
    swipe(pagerPoint(*intro, w * 0.8f), pagerPoint(*intro, w * 0.2f));
    engine().advanceSeconds(1);
    EXPECT_EQ(loaded(), (std::vector<bool>{true, true, true, false}));
    swipe(pagerPoint(*intro, w * 0.8f), pagerPoint(*intro, w * 0.2f));
    engine().advanceSeconds(1);
    // On the third page picture 1 is two pages behind and still loaded: what has been decoded is
    // kept when the page moves on.
    EXPECT_EQ(loaded(), (std::vector<bool>{true, true, true, true}));
    // Each page was laid out at the size its picture has once decoded.
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        // If the size reserved beforehand differed from the decoded one, the layout would no
        // longer fit once the picture arrived. All four textures exist by now, so the pointer can
        // be followed.
        const engine::Size decoded = picture(page)->getTexture()->getContentSize();
        EXPECT_FLOAT_EQ(sizes[page - 1].width, decoded.width);
        EXPECT_FLOAT_EQ(sizes[page - 1].height, decoded.height);
    }
}

}  // namespace
