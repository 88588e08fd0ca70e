/*
 * Pins the rules for lesson order, completion, progress and stars in LessonHelper. The course
 * structure comes from ApiManager, which the fixture fills from a cache file, while the learner's
 * state lives in SettingsStore under keys built from course and lesson ids. Most tests write state
 * through LessonHelper's setters and read the answer back through its queries. Some look at the
 * stored keys directly, because these must survive a restart.
 */
#include "progress/LessonHelper.h"

#include <gtest/gtest.h>

#include "ApiTestEnvironment.h"
#include "support/Wait.h"

namespace {

// Themes of the test course "abc":
//   0: lessons 1, 2 and the exam 3
//   1: no lessons
//   2: lesson 4, test 5, lesson 6
//   3: lesson 7, exam 8 (completed on the server with rank 0.0), lesson 4 again
const char* const kCourse = R"({"blocks": [
    {"n": 1, "lessons": [{"lesson_id": 1, "is_test": 0, "knowledge_count": 7},
                         {"lesson_id": 2, "is_test": 0, "knowledge_count": 0},
                         {"lesson_id": 3, "is_test": 2}]},
    {"n": 2, "lessons": []},
    {"n": 3, "lessons": [{"lesson_id": 4, "is_test": 0}, {"lesson_id": 5, "is_test": 1},
                         {"lesson_id": 6, "is_test": 0}]},
    {"n": 4, "lessons": [{"lesson_id": 7, "is_test": 0},
                         {"lesson_id": 8, "is_test": 2, "completed_rank": 0.0},
                         {"lesson_id": 4, "is_test": 0, "knowledge_count": 3}]}]})";

class LessonHelperTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        loadCourse("abc", kCourse);
    }

    // Puts the course into the API client from its cache file; the refresh that follows goes
    // to a closed port and changes nothing.
    void loadCourse(const std::string& key, const std::string& json) {
        useServer("http://127.0.0.1:1");
        writeCacheFile("level" + key + ".json", json);
        ApiManager::getInstance()->requestCourse(
            key, [] {}, [] {}, false);
        // A failure here only leaves this helper. When it is called from SetUp, GoogleTest then
        // skips the test body.
        ASSERT_FALSE(ApiManager::getInstance()->getCourseInfo(key).blocks.empty());
    }

    static void finish(std::initializer_list<int> lessonIds) {
        for (const int id : lessonIds) {
            LessonHelper::setFinishedLessonID("abc", id);
        }
    }

    // Fetched anew on every call, since one test destroys the singleton and a kept reference would
    // dangle.
    static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
};

TEST_F(LessonHelperTest, AvailabilityFollowsTheLearningOrder) {
    struct Case {
        std::string name;
        std::vector<int> finished;
        int theme;
        int lessonId;
        bool expected;
    };
    // Exam 3 alone closes theme 0: with 1 and 2 finished lesson 4 stays shut, with only 3 finished
    // it opens, and the empty theme 1 does not hold it back. Tests and exams ignore the order but
    // not the theme range, so test 5 is open in theme 2 and shut in theme 9. A finished lesson is
    // open even if earlier themes are not closed. An id that is not in the given theme does not by
    // itself make the answer false.
    const std::vector<Case> cases = {
        {"first lesson of the first theme", {}, 0, 1, true},
        {"second lesson before the first is finished", {}, 0, 2, false},
        {"second lesson after the first", {1}, 0, 2, true},
        {"exam of the first theme at once", {}, 0, 3, true},
        {"finished lesson anywhere", {6}, 2, 6, true},
        {"theme 2 while theme 0 is open", {1, 2}, 2, 4, false},
        {"theme 2 after theme 0, theme 1 has no lessons", {3}, 2, 4, true},
        {"test of theme 2 whatever comes before it", {3}, 2, 5, true},
        {"lesson after a test that is not finished", {3}, 2, 6, false},
        {"lesson after a finished test", {3, 5}, 2, 6, true},
        {"lesson of theme 3 needs theme 2 closed", {3}, 3, 7, false},
        {"exam completed on the server", {}, 3, 8, true},
        {"lesson not in the given theme", {3, 6}, 2, 7, true},
        {"theme past the last", {3, 6, 4}, 9, 7, false},
        {"negative theme", {}, -1, 2, false},
        {"test with a theme out of range", {}, 9, 5, false},
        {"unknown lesson in a valid theme", {}, 0, 99, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no finished lessons. The course itself stays loaded, as it is held
        // by ApiManager and not by the store.
        store().wipe();
        for (const int id : c.finished) {
            LessonHelper::setFinishedLessonID("abc", id);
        }
        EXPECT_EQ(LessonHelper::isAvailableLessonID("abc", c.theme, c.lessonId), c.expected);
    }
}

TEST_F(LessonHelperTest, ServerCompletionCountsAsFinishedAndIsRemembered) {
    // Has to be read before the query below, which writes this flag as a side effect.
    EXPECT_FALSE(store().getBool("abc_finished_lesson_id_8", false));
    // A server rank of 0.0 already counts as completed; a lesson without a rank has -1.
    EXPECT_TRUE(LessonHelper::isFinishedLessonID("abc", 8));
    EXPECT_TRUE(store().getBool("abc_finished_lesson_id_8", false));

    ApiManager::destroyInstance();
    // This version of the course has no rank for lesson 8, so only the flag stored by the earlier
    // query can make it finished.
    loadCourse("abc", R"({"blocks": [{"lessons": [{"lesson_id": 8, "is_test": 2}]}]})");
    EXPECT_TRUE(LessonHelper::isFinishedLessonID("abc", 8));
    EXPECT_FALSE(LessonHelper::isFinishedLessonID("abc", 99));
    // Finished flags belong to one course, so the same lesson id under another key is not
    // finished.
    EXPECT_FALSE(LessonHelper::isFinishedLessonID("other", 8));
}

TEST_F(LessonHelperTest, LookupTakesTheLastOccurrence) {
    // Lesson 4 is listed in themes 2 and 3, and only the second entry has a knowledge count of 3.
    EXPECT_EQ(LessonHelper::getLesson("abc", 4).knowledge_count, 3);
    // An unknown lesson or course gives a default record with id -1, so callers have to check the
    // id.
    const auto missing = LessonHelper::getLesson("abc", 99);
    EXPECT_EQ(missing.lesson_id, -1);
    EXPECT_EQ(missing.completed_rank, -1.0f);
    EXPECT_FALSE(missing.isTest || missing.isExam);
    EXPECT_EQ(LessonHelper::getLesson("nocourse", 1).lesson_id, -1);
}

TEST_F(LessonHelperTest, NextLessonStaysInsideTheTheme) {
    struct Case {
        int theme;
        int lessonId;
        int expected;
    };
    // The next lesson is the following entry of the same theme, whether it is a lesson, test or
    // exam: after 5 comes 6, after 2 comes exam 3. The last entry gives -1 instead of moving on to
    // the next theme. So do an unknown lesson, the empty theme 1 and the indexes -1 and 4, which
    // lie outside 0 to 3.
    const std::vector<Case> cases = {{0, 1, 2},   {0, 2, 3},  {0, 3, -1},  {2, 5, 6},
                                     {0, 99, -1}, {1, 1, -1}, {-1, 1, -1}, {4, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.theme) + "/" + std::to_string(c.lessonId));
        EXPECT_EQ(LessonHelper::getNextLessonID("abc", c.theme, c.lessonId), c.expected);
    }
}

TEST_F(LessonHelperTest, PreviousExamCompletion) {
    // Theme 0 has nothing before it, so the answer is true even for a course that is not loaded,
    // as the last check shows.
    EXPECT_TRUE(LessonHelper::isPrevExamCompleted("abc", 0));
    EXPECT_FALSE(LessonHelper::isPrevExamCompleted("abc", 1));
    finish({3});
    EXPECT_TRUE(LessonHelper::isPrevExamCompleted("abc", 1));
    // Stricter than availability: an empty theme lets the learner pass there, but here a previous
    // theme without an exam counts as not completed.
    EXPECT_FALSE(LessonHelper::isPrevExamCompleted("abc", 2));  // theme 1 has no exam
    EXPECT_FALSE(LessonHelper::isPrevExamCompleted("abc", 3));  // theme 2 has a test only
    // Index 4 is one past the last theme and still valid, because the question concerns theme 3.
    // Index 5 would ask about theme 4, which does not exist.
    EXPECT_TRUE(LessonHelper::isPrevExamCompleted("abc", 4));   // exam 8 has rank 0.0
    EXPECT_FALSE(LessonHelper::isPrevExamCompleted("abc", 5));
    EXPECT_FALSE(LessonHelper::isPrevExamCompleted("abc", -1));
    EXPECT_TRUE(LessonHelper::isPrevExamCompleted("nocourse", 0));
}

TEST_F(LessonHelperTest, ProgressPercentIsTruncatedSinglePrecision) {
    LessonHelper::setKnowledgeIndex("abc", 1, 3);
    // 3 of 7 is 42.857 percent, and the fraction is cut off, not rounded to 43.
    EXPECT_EQ(LessonHelper::getProgressLessonID("abc", 1), 42);
    LessonHelper::setKnowledgeIndex("abc", 1, 7);
    EXPECT_EQ(LessonHelper::getProgressLessonID("abc", 1), 100);
    LessonHelper::setKnowledgeIndex("abc", 2, 3);
    // Lesson 2 has a knowledge count of 0. The result is 0 whatever index is stored, so the
    // division by the count must be avoided.
    EXPECT_EQ(LessonHelper::getProgressLessonID("abc", 2), 0);
    EXPECT_EQ(LessonHelper::getProgressLessonID("abc", 99), 0);
    // Lesson 4 has a knowledge count, but no index has been stored for it.
    EXPECT_EQ(LessonHelper::getProgressLessonID("abc", 4), 0);
}

TEST_F(LessonHelperTest, RankOnlyRisesAndStarsUseDoubleThresholds) {
    // A rank of 0 is no improvement on the default of 0, so nothing is written and the key stays
    // absent.
    LessonHelper::setCompleteRank(42, 0.0f);
    EXPECT_FALSE(store().hasKey("42completed_rank"));
    LessonHelper::setCompleteRank(42, 0.8f);
    // Lower than the stored 0.8, so it is ignored.
    LessonHelper::setCompleteRank(42, 0.5f);
    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(42), 0.8f);
    EXPECT_FLOAT_EQ(LessonHelper::getCompleteRank(43), 0.0f);

    struct Case {
        float rank;
        int stars;
    };
    // Ranks are floats but the limits are doubles, which matters at the edges. 0.3f is about
    // 0.30000001 and reaches 0.3, so it earns one star; 0.6f likewise earns two. 9.0f / 10.0f is
    // about 0.89999998, below the double 0.9, and stays at two stars. Comparing in single
    // precision would give it three.
    const std::vector<Case> cases = {{0.0f, 0}, {0.29f, 0},        {0.3f, 1},
                                     {0.6f, 2}, {9.0f / 10.0f, 2}, {1.0f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(LessonHelper::getStarsForRank(c.rank), c.stars);
    }
}

TEST_F(LessonHelperTest, StoredKeysAndDefaults) {
    // The defaults are read before the setters below give these keys a value.
    EXPECT_EQ(LessonHelper::getCurrentCourseKEY(), "zero");
    EXPECT_EQ(LessonHelper::getCurrentLessonID("abc"), -1);
    EXPECT_EQ(LessonHelper::getCurrentCategoryN("abc"), 0);
    EXPECT_TRUE(LessonHelper::isNewLessonID("abc", 42));

    LessonHelper::setCurrentCourseKEY("abc");
    LessonHelper::setCurrentCategoryN("abc", 2);
    LessonHelper::setCurrentLessonID("abc", 42);
    LessonHelper::setCurrentKnowledgeIndex("abc", 42, 1);
    LessonHelper::setKnowledgeIndex("abc", 42, 2);
    LessonHelper::setStartedLessonID("abc", 42);
    LessonHelper::setCompleteRank(42, 0.5f);

    // Flushed at once: a fresh store reads them back from the file.
    engine::SettingsStore::destroyInstance();
    // The keys are spelled out because they are the saved format: renaming one in LessonHelper
    // would orphan existing progress. The two knowledge indexes get different values, 1 and 2, so
    // that mixing up their keys would show.
    const std::vector<std::pair<std::string, int>> ints = {
        {"abc_currentcategory_n", 2},
        {"abc_currentlesson_id", 42},
        {"abc_currentknowledge_index_for_lesson_id_42", 1},
        {"abc_knowledge_index_for_lesson_id_42", 2},
        {"abc_started_lesson_id_42", 1}};
    for (const auto& [key, value] : ints) {
        SCOPED_TRACE(key);
        // The fallback of -100 equals none of the expected values, so a missing key cannot pass.
        EXPECT_EQ(store().getInt(key, -100), value);
    }
    EXPECT_EQ(store().getString("currentcourse_key"), "abc");
    EXPECT_FLOAT_EQ(store().getFloat("42completed_rank"), 0.5f);
    // Marking the lesson as started ends its new state, but only in that course.
    EXPECT_FALSE(LessonHelper::isNewLessonID("abc", 42));
    EXPECT_TRUE(LessonHelper::isNewLessonID("other", 42));
}

}  // namespace
