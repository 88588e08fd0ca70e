/*
 * Drives the review screen, its card in the theme list and the ratings a training leaves behind,
 * with ReviewLog as the state they share. The fixture signs in account 7 and stores lesson 501 on
 * the device, so the keys made by key() lead to exercises without a server. A past review is made
 * by moving the wall clock back, recording, and putting the clock right again before the screen or
 * card is built. The tests then answer by tapping tiles and compare the log's events with what was
 * tapped.
 */
#include "training/ReviewScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "catalogue/CategoryList.h"
#include "catalogue/ReviewCard.h"
#include "engine/base/WallClock.h"
#include "engine/storage/FileSystem.h"
#include "progress/LessonHelper.h"
#include "progress/ReviewLog.h"
#include "support/Wait.h"
#include "training/LessonTrainingScene.h"

namespace {

using zintra::review::Rating;

// The same number stands as text inside lessonDocument(), so the two must change together or the
// keys no longer lead to the stored exercises.
constexpr int kLessonId = 501;
constexpr int64_t kDay = 86400;
const char* const kCourse = "class1";

// A choice whose right option is "yes", with its own exercise id.
std::string choice(int id, const std::string& question) {
    // The question is pasted in without JSON escaping, so it must hold no quotes or backslashes.
    return "{\"id\":\"" + std::to_string(id) + "\",\"type\":\"select\",\"question\":\"" + question +
           R"(","data":{"select":[{"answers":[{"text":"yes","is_right":1},{"text":"no","is_right":0}]}]}})";
}

// Lesson 501, knowledge 5011: the choices 1 ("Первый"), 2 ("Второй") and 3 ("Третий").
std::string lessonDocument() {
    return R"({"id":"501","is_test":0,"num":"3","lesson_name":"Глагол to be","knowledges":[)"
           R"({"id":"5011","lesson_id":"501","test":[)" +
           choice(1, "Первый") + "," + choice(2, "Второй") + "," + choice(3, "Третий") + "]}]}";
}

// 5011 is the knowledge's id in lessonDocument(), and `exercise` is the id passed to choice().
std::string key(int exercise) {
    return ReviewLog::itemKey(kLessonId, 5011, exercise);
}

class ReviewSceneTest : public ScreenTestEnvironment {
protected:
    // A signed-in learner whose device holds lesson 501.
    void SetUp() override {
        ScreenTestEnvironment::SetUp();
        auto& files = engine::FileSystem::getInstance();
        const std::string folder = writablePath() + "current_user_data_cache/";
        files.createDirectory(folder);
        files.writeStringToFile(R"({"ID":7})", folder + "user_data.json");
        buildBaseScene();
        ApiManager::getInstance()->saveLessonData(lessonDocument(), kLessonId);
        // The account must be the ID written to user_data.json above.
        ReviewLog::getInstance()->useAccount(7);
        LessonHelper::setCurrentCourseKEY(kCourse);
    }
    void TearDown() override {
        // The offset lives outside the fixture object, so a later test would otherwise inherit a
        // shifted clock.
        engine::setWallClockOffset(0);
        ScreenTestEnvironment::TearDown();
    }

    // Reviews made `daysAgo` days before now.
    static void reviewed(const std::string& item, Rating rating, int daysAgo) {
        // record() takes no time, so the review's moment comes from the clock: 4 days ago means an
        // offset of -345600 seconds. The clock must be back at zero before anything asks what is
        // due.
        engine::setWallClockOffset(-daysAgo * kDay);
        ReviewLog::getInstance()->record(item, rating);
        engine::setWallClockOffset(0);
    }
    ReviewScene* open() {
        SceneManager::replaceScene(SceneType::ReviewScene);
        engine().advanceFrames(2);
        // Another kind of scene makes the cast give null, which the tests assert against.
        return dynamic_cast<ReviewScene*>(SceneManager::getCurrScene());
    }
    // Keeps the order of the log, so comparing with a vector checks the order and number of
    // reviews as well as their values.
    static std::vector<Rating> ratingsOf(const std::string& item) {
        std::vector<Rating> ratings;
        for (const auto& event : ReviewLog::getInstance()->events()) {
            if (event.item == item)
                ratings.push_back(event.rating);
        }
        return ratings;
    }
};

TEST_F(ReviewSceneTest, DueExercisesComeLikeliestForgottenFirstAndEachAnswerIsAReview) {
    reviewed(key(1), Rating::Good, 4);   // due since yesterday
    reviewed(key(2), Rating::Again, 3);  // forgotten: the likeliest to be forgotten again
    reviewed(key(3), Rating::Good, 0);   // not due
    // A lesson this device never stored, which the server (unreachable here) cannot give.
    reviewed(ReviewLog::itemKey(999, 9991, 1), Rating::Again, 3);

    ReviewScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // The items are not there as soon as the scene opens, so the test polls for them.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !screen->getItems().empty(); }));
    ASSERT_EQ(screen->getItems().size(), 2u);
    EXPECT_EQ(screen->getItems()[0].key, key(2));
    EXPECT_EQ(screen->getItems()[1].key, key(1));
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Повторение: 1 из 2: Второй");

    // A wrong choice leaves the exercise open; the title moves on only after the right one.
    answerTile(screen->getCurrentCard(), "no");
    answerTile(screen->getCurrentCard(), "yes");
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Повторение: 2 из 2: Первый");
    answerTile(screen->getCurrentCard(), "yes");
    EXPECT_TRUE(screen->isFinished());
    EXPECT_EQ(screen->getErrors(), 1);

    // The first rating is the backdated one, the second comes from the screen. Answering "no" and
    // then "yes" adds a single Again, so the first answer decides and the correction is not
    // logged.
    EXPECT_EQ(ratingsOf(key(2)), (std::vector<Rating>{Rating::Again, Rating::Again}));
    EXPECT_EQ(ratingsOf(key(1)), (std::vector<Rating>{Rating::Good, Rating::Good}));
    EXPECT_EQ(ratingsOf(ReviewLog::itemKey(999, 9991, 1)).size(), 1u) << "left for later";
    auto* end = dynamic_cast<engine::Label*>(screen->getChildByName("review_end"));
    ASSERT_NE(end, nullptr);
    // Built with nextReviewText(), so this checks that the end text contains that line; its
    // wording is checked by the tests below.
    EXPECT_EQ(end->getString(), "Повторено упражнений: 2\nС ошибками: 1\n" +
                                    ReviewScene::nextReviewText(engine::wallClockSeconds()));
    tapText("Продолжить обучение");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
}

TEST_F(ReviewSceneTest, WithNothingDueTheScreenSaysWhenTheNextReviewComes) {
    reviewed(key(1), Rating::Good, 0);
    ReviewScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // The items stay empty here, so the end label is what shows that loading is over.
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [&] { return screen->getChildByName("review_end") != nullptr; }));
    EXPECT_TRUE(screen->getItems().empty());
    EXPECT_EQ(static_cast<engine::Label*>(screen->getChildByName("review_end"))->getString(),
              "Сейчас повторять нечего.\nСледующее повторение: через 3 дня");
}

TEST_F(ReviewSceneTest, TheNextReviewIsNamedByItsDay) {
    struct Case {
        Rating rating;
        int daysAgo;
        const char* text;
    };
    // The days named are the rating's interval less the days already gone: 1 for Again, 3 for
    // Good, 8 for Easy. Easy 7 days ago leaves 8 - 7 = 1, tomorrow; Again 5 days ago is overdue
    // and counts as today.
    const Case cases[] = {
        {Rating::Again, 0, "Следующее повторение: завтра"},
        {Rating::Again, 5, "Следующее повторение: сегодня"},
        {Rating::Good, 0, "Следующее повторение: через 3 дня"},
        {Rating::Easy, 0, "Следующее повторение: через 8 дней"},
        {Rating::Easy, 7, "Следующее повторение: завтра"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The instance and its files both have to go, or the previous case's review of the same
        // key would join this one's history. The new instance needs its account set again.
        ReviewLog::destroyInstance();
        engine::FileSystem::getInstance().removeDirectory(writablePath() + "review_log");
        ReviewLog::getInstance()->useAccount(7);
        reviewed(key(1), c.rating, c.daysAgo);
        EXPECT_EQ(ReviewScene::nextReviewText(engine::wallClockSeconds()), c.text);
    }
    ReviewLog::destroyInstance();
    engine::FileSystem::getInstance().removeDirectory(writablePath() + "review_log");
    EXPECT_EQ(ReviewScene::nextReviewText(engine::wallClockSeconds()), "");
}

TEST_F(ReviewSceneTest, TheThemeListsCardCountsWhatIsDueAndOpensTheReview) {
    EXPECT_EQ(ReviewCard::create(1536), nullptr) << "nothing ever reviewed: no card";
    reviewed(key(3), Rating::Good, 0);
    auto later = ReviewCard::create(1536);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->getDueCount(), 0u);
    EXPECT_EQ(later->getButton(), nullptr);
    EXPECT_NE(findText(*later, "Следующее повторение: через 3 дня"), nullptr);

    // Again comes due after one day, so these two have been due since yesterday, while exercise 3
    // still waits: two in all.
    reviewed(key(1), Rating::Again, 2);
    reviewed(key(2), Rating::Again, 2);
    auto due = ReviewCard::create(1536);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->getDueCount(), 2u);
    EXPECT_NE(findText(*due, "К повторению: 2 упражнения"), nullptr);
    ASSERT_NE(due->getButton(), nullptr);
    // The card has to be in the running scene before a tap can reach its button.
    SceneManager::getMainScene()->addChild(due, 20);
    engine().tap(centreOf(*due->getButton()));
    engine().advanceFrames(1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::ReviewScene);
}

TEST_F(ReviewSceneTest, ATrainingLeavesAReviewOfEveryAnsweredItemAndNoneForSkip) {
    auto& files = engine::FileSystem::getInstance();
    files.writeStringToFile(R"({"ID":7,"is_admin":true})",
                            writablePath() + "current_user_data_cache/user_data.json");
    // Dropping the instance makes the next getInstance() start anew after the user file has
    // changed to an admin, for whom the skip button is expected.
    ApiManager::destroyInstance();
    bool loaded = false;
    ApiManager::getInstance()->requestLesson(
        std::to_string(kLessonId), [&] { loaded = true; }, [] {});
    // Checked without waiting: the stored lesson is delivered before requestLesson() returns.
    ASSERT_TRUE(loaded);
    LessonHelper::setCurrentLessonID(kCourse, kLessonId);
    LessonHelper::setCurrentKnowledgeIndex(kCourse, kLessonId, 0);
    SceneManager::replaceScene(SceneType::LessonTrainingScene);
    auto* training = dynamic_cast<LessonTrainingScene*>(SceneManager::getCurrScene());
    ASSERT_NE(training, nullptr);
    // The taps are "yes" for exercise 1, then "no" and "yes" for exercise 2. Exercise 3 is then
    // open and gets skipped, which ends the training without a rating for it.
    answerTile(training->getCurrentCard(), "yes");
    answerTile(training->getCurrentCard(), "no");
    answerTile(training->getCurrentCard(), "yes");
    ASSERT_NE(training->getSkipButton(), nullptr);
    engine().tap(centreOf(*training->getSkipButton()));
    EXPECT_TRUE(training->isFinished());

    EXPECT_EQ(ratingsOf(key(1)), (std::vector<Rating>{Rating::Good}));
    EXPECT_EQ(ratingsOf(key(2)), (std::vector<Rating>{Rating::Again}));
    EXPECT_TRUE(ratingsOf(key(3)).empty()) << "staff SKIP answers nothing";
}

}  // namespace
