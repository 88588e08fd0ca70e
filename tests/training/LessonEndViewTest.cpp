/*
 * Shows the lesson results popup over a probe scene and checks its texts, the progress it leaves
 * in LessonHelper, and where its exits lead. The popup is given only a streak and an error count,
 * so the current course, theme and lesson have to be stored before it is created; `showResults()`
 * does this and also puts a media file in place. The tests then tap buttons by their text and read
 * back the current scene type, the stored ranks and the presence of the media file. Settings,
 * scene stack, API client and downloader are shared state, so some tests that loop over cases
 * rebuild the fixture or wipe the settings in between.
 */
#include "training/LessonEndView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MascotTestEnvironment.h"
#include "account/EmailBlockView.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "mascot/PopUpWindowKovo.h"
#include "mascot/RateUsRequest.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"

namespace {

// The course "class1":
//   theme 0: lessons 11, 12, 13, 14 and the exam 15
//   theme 1: lesson 21, the test 22, the talk lesson 23, lesson 24
const char* const kCourse = R"({"blocks": [
    {"n": 1, "lessons": [{"lesson_id": 11, "is_test": 0}, {"lesson_id": 12, "is_test": 0},
                         {"lesson_id": 13, "is_test": 0}, {"lesson_id": 14, "is_test": 0},
                         {"lesson_id": 15, "is_test": 2}]},
    {"n": 2, "lessons": [{"lesson_id": 21, "is_test": 0}, {"lesson_id": 22, "is_test": 1},
                         {"lesson_id": 23, "is_test": 0, "is_talk": "1"},
                         {"lesson_id": 24, "is_test": 0}]}]})";
// Used as a key: `showResults()` stores a file under this address and `hasMedia()` looks it up by
// the same one. If the two differed, the checks that the media are gone would pass with the file
// still stored.
const char* const kMedia = "https://media.example/lesson.mp4";

class LessonEndViewTest : public MascotTestEnvironment {
protected:
    void SetUp() override {
        MascotTestEnvironment::SetUp();
        loadCourse("class1", kCourse);
        // The types the popup can lead to, and the one it stands over, are registered before the
        // first `replaceScene()`, so a test can tell by the scene type alone where a button went.
        for (SceneType type :
             {SceneType::LessonList, SceneType::LessonVideoScene, SceneType::LessonTrainingScene}) {
            registerProbeScene(type);
        }
        // No exit tested here leads to the training scene, so a type still equal to this one means
        // that nothing was left, and a different one names the exit taken.
        SceneManager::replaceScene(SceneType::LessonTrainingScene);
        LessonHelper::setCurrentCourseKEY("class1");
        // No rating request unless a test wants one.
        ApiManager::getInstance()->teacherConfig.RTA_Show = false;
    }

    // The results of lesson `lessonId` of `theme`, shown and slid in.
    engine::RefPtr<LessonEndView> showResults(int theme, int lessonId, int errors, int total) {
        LessonHelper::setCurrentCategoryN("class1", theme);
        LessonHelper::setCurrentLessonID("class1", lessonId);
        // With a file stored for the lesson, a test can tell the exits that remove the media from
        // those that keep them.
        LessonDownloader::getInstance()->saveContent(lessonId, kMedia, std::string("video"));
        auto view = LessonEndView::create();
        view->setErrors(errors, total);
        SceneManager::showPopup(view);
        // Callers read a node's position once and then tap it, so the slide must be over first.
        // The progress is recorded by now as well: tests read LessonHelper after this call without
        // any tap.
        engine().advanceSeconds(0.6);
        return view;
    }

    void tap(const engine::Node& node) {
        // The wait lets the reaction to the tap run before the checks. Tests that expect the popup
        // to be gone wait another 0.6 s, for its way out.
        engine().tap(centreOf(node));
        engine().advanceSeconds(0.6);
    }
    void tapText(const engine::Node& root, const std::string& text) {
        const engine::Node* node = findText(root, text);
        // A fatal assertion returns from this helper, not from the test that called it: a missing
        // text is reported, and the test goes on without the tap.
        ASSERT_NE(node, nullptr) << text;
        tap(*node);
    }
    void tapOutside() {
        engine().tap({10, 10});
        engine().advanceSeconds(0.6);
    }

    // A popup that has finished closing has no parent. The test's RefPtr keeps the object alive
    // past that point, so it can still be asked.
    static bool isShown(const engine::Node& node) { return node.getParent() != nullptr; }
    static bool hasMedia(int lessonId) {
        return !LessonDownloader::getInstance()->getContentFullPath(lessonId, kMedia).empty();
    }
    static int countNamed(const engine::Node& root, const std::string& name) {
        int count = 0;
        // Looks at direct children and does not descend, so the counted nodes must sit straight on
        // the node passed in.
        for (const auto& child : root.getChildren()) {
            count += child->getName() == name ? 1 : 0;
        }
        return count;
    }
    // Popups of a class shown over the scene.
    template <typename Popup>
    static int shownPopups() {
        int count = 0;
        for (const auto& child : SceneManager::getMainScene()->getChildren()) {
            const auto* popup = dynamic_cast<const Popup*>(child.get());
            // A closing popup can still be a child of the scene while it slides out, so it is left
            // out of the count.
            count += popup != nullptr && !popup->isClosing() ? 1 : 0;
        }
        return count;
    }
};

// The rank is 1 - errors / total in float, and the grade and the pass mark have separate limits. 4
// of 12 gives about 0.667, which still earns "Хорошо" and two stars but does not pass, while 3 of
// 12 gives exactly 0.75 and does.
TEST_F(LessonEndViewTest, GradesInSinglePrecision) {
    const struct {
        int errors;
        int total;
        std::string grade;
        int stars;
        bool passed;
    } cases[] = {
        {0, 7, "Прекрасно", 3, true},     {1, 10, "Хорошо", 2, true},  // 0.9f is just below 0.9
        {3, 12, "Хорошо", 2, true},                                    // exactly 0.75
        {4, 12, "Хорошо", 2, false},      {6, 10, "Плохо", 1, false},
        {9, 10, "Очень плохо", 0, false}, {10, 10, "Очень плохо", 0, false},
        {0, 0, "Прекрасно", 3, true},  // no items: a full rank, never NaN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.errors) + " of " + std::to_string(c.total));
        const float rank = LessonEndView::rankOf(c.errors, c.total);
        EXPECT_FALSE(std::isnan(rank));
        EXPECT_EQ(LessonEndView::gradeOf(rank), c.grade);
        EXPECT_EQ(LessonHelper::getStarsForRank(rank), c.stars);
        EXPECT_EQ(LessonEndView::isPassed(rank), c.passed);
    }
    // The table shows just that an empty run gets the top grade, which other high ranks get too;
    // this pins the value itself to 1.
    EXPECT_FLOAT_EQ(LessonEndView::rankOf(0, 0), 1.0f);
}

TEST_F(LessonEndViewTest, TheDaysFirstResultsShowTheStreakOverTheCount) {
    LessonHelper::setCurrentCategoryN("class1", 0);
    LessonHelper::setCurrentLessonID("class1", 12);
    // Built by hand instead of through `showResults()`, because the streak has to be set between
    // creating the view and showing it.
    auto view = LessonEndView::create();
    view->setStreak(3);
    view->setErrors(0, 4);
    SceneManager::showPopup(view);
    engine().advanceSeconds(0.6);
    const engine::Node& panel = *view->getContent();
    ASSERT_NE(findText(panel, "Серия: 3 дня подряд"), nullptr);
    // y grows upwards, so the smaller y of the count puts it below the streak line.
    EXPECT_LT(centreOf(*findText(panel, "Ошибок: 0 из 4")).y,
              centreOf(*findText(panel, "Серия: 3 дня подряд")).y);
    // Later results of the day show none.
    EXPECT_EQ(findText(*showResults(0, 12, 0, 4)->getContent(), "Серия: 3 дня подряд"), nullptr);
}

TEST_F(LessonEndViewTest, AnOrdinaryLessonShowsStarsAndRecordsItsRankAndTheNextLesson) {
    // Leaves a place in the middle of lesson 13. The zero read back below then shows that moving
    // on to a lesson also sends it to its first knowledge.
    LessonHelper::setCurrentKnowledgeIndex("class1", 13, 4);
    auto view = showResults(0, 12, 1, 10);
    const engine::Node& panel = *view->getContent();
    EXPECT_NE(findText(panel, "Ошибок: 1 из 10"), nullptr);
    EXPECT_NE(findText(panel, "Хорошо"), nullptr);
    // 1 of 10 is rank 0.9f, which earns two stars; the third place is filled by the outline, so
    // the row still has three.
    EXPECT_EQ(countNamed(panel, "star"), 2);
    EXPECT_EQ(countNamed(panel, "star_outln"), 1);
    EXPECT_EQ(findText(panel, "Экзамен сдан"), nullptr);
    // From the bottom: buttons, the error count, the grade, the stars.
    const float repeat = centreOf(*findText(panel, "Повторить")).y;
    EXPECT_LT(centreOf(*findText(panel, "Следующий урок")).y, repeat);
    EXPECT_LT(repeat, centreOf(*findText(panel, "Ошибок: 1 из 10")).y);
    EXPECT_LT(centreOf(*findText(panel, "Ошибок: 1 из 10")).y,
              centreOf(*findText(panel, "Хорошо")).y);
    EXPECT_LT(centreOf(*findText(panel, "Хорошо")).y, centreOf(*panel.getChildByName("star")).y);

    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(12), 0.9f);
    EXPECT_TRUE(LessonHelper::isFinishedLessonID("class1", 12));
    // The current lesson moves from 12 to 13 when the results appear, before any button is tapped.
    EXPECT_EQ(LessonHelper::getCurrentLessonID("class1"), 13);
    EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex("class1", 13), 0);
    EXPECT_TRUE(view->getNextButton()->isEnabled());
    EXPECT_EQ(view->getNextButton()->getOpacity(), 255);
}

TEST_F(LessonEndViewTest, AnOrdinaryLessonIsGradedByTheMeanOfItsKnowledgesAsTheServerGradesIt) {
    const auto holdLesson = [](int lessonId, const std::vector<int>& knowledges) {
        // Ids as the server writes them, in strings.
        std::string json = "{\"id\":\"" + std::to_string(lessonId) + "\",\"knowledges\":[";
        for (size_t i = 0; i < knowledges.size(); ++i) {
            json += (i > 0 ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(knowledges[i]) + "\"}";
        }
        // The document is cached first and then requested from that cache. Its knowledge ids are
        // what ties the ranks synced below to the lesson, and their number is what the sum is
        // divided by.
        ApiManager::getInstance()->saveLessonData(json + "]}", lessonId);
        ApiManager::getInstance()->requestLesson(
            std::to_string(lessonId), [] {}, [] {});
    };
    // Three knowledges without an error, then the graded last one with one of its two items
    // wrong: the server reports (1 + 1 + 1 + 0.5) / 4, "Хорошо" with two stars, not the last
    // run's "Плохо" with one.
    holdLesson(12, {121, 122, 123, 124});
    for (const auto& [knowledge, rank] :
         std::vector<std::pair<int, float>>{{121, 1}, {122, 1}, {123, 1}, {124, 0.5f}}) {
        LessonHelper::synchLessonProgress(knowledge, rank);
    }
    auto view = showResults(0, 12, 1, 2);
    EXPECT_NE(findText(*view->getContent(), "Ошибок: 1 из 2"), nullptr);
    EXPECT_NE(findText(*view->getContent(), "Хорошо"), nullptr);
    EXPECT_EQ(countNamed(*view->getContent(), "star"), 2);
    // 3.5 / 4 is 0.875: under the limit of three stars, and well above the 0.5 that the last run
    // alone would give.
    EXPECT_EQ(view->getStars(), 2);
    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(12), 0.875f);

    // A worse repeat of the last knowledge keeps each knowledge's best.
    LessonHelper::synchLessonProgress(124, 0.0f);
    showResults(0, 12, 2, 2);
    // Knowledge 124 keeps its best 0.5, so the mean is still 3.5 / 4. Taking the latest rank
    // instead would give 3 / 4 = 0.75.
    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(12), 0.875f);

    // A test passed after the lesson in its theme lifts it to the test's rank, as it lifted it
    // when it was passed.
    holdLesson(21, {211, 212});
    // Test 22 follows lesson 21 in theme 1 and is recorded as passed before the lesson's results
    // are shown. The lesson's own mean is (0.5 + 0.5) / 2 = 0.5, so the 1.0 expected below can
    // come from the test alone.
    LessonHelper::setCompleteRank(22, 1.0f);
    LessonHelper::setFinishedLessonID("class1", 22);
    LessonHelper::synchLessonProgress(211, 0.5f);
    LessonHelper::synchLessonProgress(212, 0.5f);
    view = showResults(1, 21, 1, 2);
    EXPECT_NE(findText(*view->getContent(), "Прекрасно"), nullptr);
    EXPECT_EQ(view->getStars(), 3);
    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(21), 1.0f);
}

TEST_F(LessonEndViewTest, APassedExamFinishesTheEarlierLessonsOfItsThemeAndRaisesTheirRanks) {
    // The exam below is passed with 0.9, so these two ranks lie on either side of it: 0.95 has to
    // survive and 0.5 has to rise. Lessons 13 and 14 have no rank yet and receive 0.9 too.
    LessonHelper::setCompleteRank(11, 0.95f);
    LessonHelper::setCompleteRank(12, 0.5f);
    auto view = showResults(0, 15, 1, 10);
    EXPECT_NE(findText(*view->getContent(), "Экзамен сдан"), nullptr);
    EXPECT_EQ(view->getContent()->getChildByName("star"), nullptr);
    EXPECT_NE(view->getContent()->getChildByName("verdict"), nullptr);
    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(11), 0.95f);  // the higher rank stays
    for (int id : {12, 13, 14, 15}) {
        SCOPED_TRACE(id);
        EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(id), 0.9f);
    }
    for (int id : {11, 12, 13, 14, 15}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(LessonHelper::isFinishedLessonID("class1", id));
    }
    EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", 21));
    // The theme's last lesson: no next lesson to go to.
    EXPECT_FALSE(view->getNextButton()->isEnabled());
    EXPECT_EQ(view->getNextButton()->getOpacity(), 150);
    // A tap on the dimmed button must change nothing: the popup stays and so does the scene.
    tapText(*view->getContent(), "Следующий урок");
    EXPECT_TRUE(isShown(*view));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonTrainingScene);
}

// The theme is taken from the exam's own place in the course and not from the stored theme number,
// which may name another theme or none. Lessons after the exam in the same theme, 23 and 24 behind
// test 22, stay untouched as well.
TEST_F(LessonEndViewTest, APassedExamFinishesOnlyItsOwnThemeWhateverThemeIsStored) {
    struct Case {
        int storedTheme;
        int exam;
        std::vector<int> finished;
        std::vector<int> untouched;
        bool hasNext;
    };
    const Case cases[] = {
        {1, 15, {11, 12, 13, 14, 15}, {21, 22, 23, 24}, false},
        {0, 22, {21, 22}, {11, 12, 13, 14, 15, 23, 24}, true},
        {7, 22, {21, 22}, {11, 12, 13, 14, 15, 23, 24}, true},  // no such theme
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("exam " + std::to_string(c.exam) + " under stored theme " +
                     std::to_string(c.storedTheme));
        // A fresh fixture for each case; otherwise lessons finished by one case would show up in
        // the `untouched` list of the next.
        TearDown();
        SetUp();
        auto view = showResults(c.storedTheme, c.exam, 0, 4);
        EXPECT_NE(findText(*view->getContent(), "Экзамен сдан"), nullptr);
        for (int id : c.finished) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(LessonHelper::isFinishedLessonID("class1", id));
            EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(id), 1.0f);
        }
        for (int id : c.untouched) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", id));
            EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(id), 0.0f);
        }
        EXPECT_EQ(view->getNextButton()->isEnabled(), c.hasNext);
        // Ids run on within a theme, so after test 22 the current lesson is 23. Exam 15 ends its
        // theme, and the current lesson stays on it.
        EXPECT_EQ(LessonHelper::getCurrentLessonID("class1"), c.hasNext ? c.exam + 1 : c.exam);
    }
}

// 4 of 12 is rank 0.667, below the pass mark although its grade is "Хорошо", so the panel shows
// the grade and the failure together.
TEST_F(LessonEndViewTest, AFailedTestRecordsNothingAndLeadsToTheLessonList) {
    for (int lessonId : {15, 22}) {  // the last lesson of a theme, and one in the middle
        SCOPED_TRACE(lessonId);
        // The previous round ended on the lesson list; without going back, the scene check below
        // would hold before the tap.
        SceneManager::replaceScene(SceneType::LessonTrainingScene);
        auto view = showResults(lessonId == 15 ? 0 : 1, lessonId, 4, 12);
        const engine::Node& panel = *view->getContent();
        EXPECT_NE(findText(panel,
                           "К сожалению, вашего результата недостаточно для прохождения "
                           "на следующий урок."),
                  nullptr);
        EXPECT_NE(findText(panel, "Экзамен не сдан"), nullptr);
        EXPECT_NE(findText(panel, "Хорошо"), nullptr);
        EXPECT_EQ(findText(panel, "Следующий урок"), nullptr);
        EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(lessonId), 0.0f);
        EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", lessonId));
        // The lesson just before the exam, 14 or 21, which a pass would have finished along with
        // it.
        EXPECT_FALSE(LessonHelper::isFinishedLessonID("class1", lessonId - 1));
        EXPECT_EQ(LessonHelper::getCurrentLessonID("class1"), lessonId);

        // The same button as "Следующий урок", with another text. It stays enabled even for exam
        // 15, which has no next lesson, because it leads to the list.
        EXPECT_TRUE(view->getNextButton()->isEnabled());
        tapText(panel, "К списку уроков");
        EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonList);
        EXPECT_FALSE(hasMedia(lessonId));
        engine().advanceSeconds(0.6);
        EXPECT_FALSE(isShown(*view));
    }
}

TEST_F(LessonEndViewTest, AnUnconfirmedEmailKeepsTheLessonAndAsksForConfirmation) {
    ApiManager::getInstance()->userInfo.ID = 42;
    ApiManager::getInstance()->userInfo.not_confirm = true;
    LessonHelper::setCurrentKnowledgeIndex("class1", 12, 3);
    auto view = showResults(0, 12, 0, 5);
    // The lesson counts as finished, but the current lesson does not move to 13; its place goes
    // from knowledge 3 back to the first.
    EXPECT_EQ(LessonHelper::getCurrentLessonID("class1"), 12);
    EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex("class1", 12), 0);
    EXPECT_TRUE(LessonHelper::isFinishedLessonID("class1", 12));

    tapText(*view->getContent(), "Следующий урок");
    // The request to confirm opens over the results, and these stay up with the scene unchanged.
    EXPECT_EQ(shownPopups<EmailBlockView>(), 1);
    EXPECT_TRUE(isShown(*view));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonTrainingScene);
}

TEST_F(LessonEndViewTest, NextLessonOpensTheNextLessonOrTheListOrTheTeacherOffer) {
    const struct {
        const char* name;
        std::vector<int> finished;
        int theme;
        int lessonId;
        SceneType opens;
        int current;  // the current lesson afterwards
        bool teacherOffer;
    } cases[] = {
        {"the next ordinary lesson", {}, 0, 12, SceneType::LessonVideoScene, 13, false},
        {"the next lesson not open yet", {}, 1, 21, SceneType::LessonList, 22, false},
        {"a lesson with a teacher", {15}, 1, 22, SceneType::LessonList, 23, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wiping the settings removes the progress of the previous case and the course key with
        // it, so the key is stored again.
        engine::SettingsStore::getInstance().wipe();
        LessonHelper::setCurrentCourseKEY("class1");
        for (int id : c.finished) {
            LessonHelper::setFinishedLessonID("class1", id);
        }
        SceneManager::replaceScene(SceneType::LessonTrainingScene);
        auto view = showResults(c.theme, c.lessonId, 0, 4);
        tapText(*view->getContent(), "Следующий урок");
        EXPECT_EQ(SceneManager::getCurrSceneType(), c.opens);
        // The current lesson moves forward in all three cases, even where the list opens instead
        // of the lesson.
        EXPECT_EQ(LessonHelper::getCurrentLessonID("class1"), c.current);
        EXPECT_FALSE(hasMedia(c.lessonId));
        EXPECT_EQ(findText(*SceneManager::getMainScene(), "Урок с преподавателем") != nullptr,
                  c.teacherOffer);
        engine().advanceSeconds(0.6);
        EXPECT_FALSE(isShown(*view));
        // Clears the scenes along with anything still shown over them, such as the teacher offer,
        // so that the next case starts from a new base scene.
        SceneManager::reset();
        buildBaseScene();
    }
}

TEST_F(LessonEndViewTest, RepeatKeepsTheMediaAndTapOutsideRemovesThem) {
    auto view = showResults(0, 12, 2, 5);
    tapText(*view->getContent(), "Повторить");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);
    EXPECT_EQ(LessonHelper::getCurrentLessonID("class1"), 12);
    EXPECT_EQ(LessonHelper::getCurrentKnowledgeIndex("class1", 12), 0);
    // The repeated lesson plays its video again, so the file has to survive this exit.
    EXPECT_TRUE(hasMedia(12));

    // Stores the file anew and starts from the video scene, so both the missing file and the
    // lesson list below are the work of the tap outside.
    auto again = showResults(0, 12, 2, 5);
    tapOutside();
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonList);
    EXPECT_FALSE(hasMedia(12));
    engine().advanceSeconds(0.6);
    EXPECT_FALSE(isShown(*again));
}

TEST_F(LessonEndViewTest, ClosingAsksForARatingOnceWhenItIsDue) {
    // A fixed time makes the answer to whether a request is due independent of the day the test
    // runs.
    RateUsRequest::setWallClock([] { return 1'800'000'000; });
    ApiManager::getInstance()->teacherConfig.RTA_Show = true;
    auto view = showResults(0, 12, 0, 5);
    // Two ways out at once: the popup closes once and asks once.
    tapText(*view->getContent(), "Повторить");
    // "Повторить" has already decided the exit. If this second way out were obeyed, the scene
    // would become the lesson list and another rating request could open.
    view->hitOutContentRect();
    view->close();
    EXPECT_EQ(shownPopups<PopUpWindowKovo>(), 1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonVideoScene);

    // Not due: nothing is asked.
    auto next = showResults(0, 12, 0, 5);
    next->close();
    engine().advanceSeconds(0.6);
    // The first request is still on the screen, so the count stays at one; a second request would
    // make it two.
    EXPECT_EQ(shownPopups<PopUpWindowKovo>(), 1);
    // The clock is static, so a fixed time left in place would reach the tests that run after this
    // one.
    RateUsRequest::setWallClock(nullptr);
}

// Out of 12 items, 3 errors give 0.75 and pass while 4 give 0.667 and fail, so the exam cases sit
// on either side of the pass mark.
TEST_F(LessonEndViewTest, ScreenshotsOfEachOutcome) {
    startRendering();
    const struct {
        const char* file;
        int theme;
        int lessonId;
        int errors;
        const char* verdict;
    } cases[] = {
        {"results_stars.png", 0, 12, 3, nullptr},
        {"results_passed.png", 0, 15, 3, "Экзамен сдан"},
        {"results_failed.png", 1, 22, 4, "Экзамен не сдан"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto view = showResults(c.theme, c.lessonId, c.errors, 12);
        const engine::Image frame = shoot(c.file);
        const engine::Node& panel = *view->getContent();
        // Counts pixels that are not white instead of comparing with a stored picture, so it
        // proves that the panel was drawn without depending on its exact look.
        EXPECT_GT(pixelsOtherThan(frame, panel.getWorldBoundingBox(), {255, 255, 255}), 1000);
        EXPECT_NE(findText(panel, "Ошибок: " + std::to_string(c.errors) + " из 12"), nullptr);
        if (c.verdict) {
            const engine::Node* verdict = panel.getChildByName("verdict");
            ASSERT_NE(verdict, nullptr);
            EXPECT_GT(pixelsOtherThan(frame, verdict->getWorldBoundingBox(), {255, 255, 255}),
                      1000);
        }
        // Taken off directly, with no closing slide, so the next frame does not contain this
        // popup.
        view->removeFromParent();
    }
}

}  // namespace
