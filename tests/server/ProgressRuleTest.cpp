/*
 * Feeds best ranks to the server's completion rule and compares the rank it gives a lesson, its
 * test and its exam. One table drives the three checks: each row is a set of results, and each
 * shape is judged together with the tests and exams that follow it in the theme. A missing
 * optional means "not completed", which is different from a rank of 0.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/core/ProgressRule.h"

namespace {

using server::LessonShape;

// A theme of the rule's cases: an ordinary lesson of three knowledges, a test of two and an exam
// of two, in this order.
const LessonShape kLesson{{11, 12, 13}, false};
const LessonShape kTest{{21, 22}, true};
const LessonShape kExam{{31, 32}, true};

struct Case {
    const char* name;
    // Keyed by knowledge id; an id that is absent has no result yet.
    std::map<int, double> bestRanks;
    std::optional<double> lesson, test, exam;
};

TEST(ProgressRuleTest, LessonsAreCompletedAsTheAppCountsThem) {
    // The rows place the pass mark above 0.7 and no higher than 0.75. The whole-lesson row
    // averages (1.0 + 1.0 + 0.25) / 3 = 0.75.
    const std::vector<Case> cases = {
        {"no result", {}, std::nullopt, std::nullopt, std::nullopt},
        {"earlier knowledges only",
         {{11, 1.0}, {12, 1.0}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"the whole lesson: the mean of its knowledges",
         {{11, 1.0}, {12, 1.0}, {13, 0.25}},
         0.75,
         std::nullopt,
         std::nullopt},
        {"its test taken early: the knowledges with a result",
         {{13, 0.5}},
         0.5,
         std::nullopt,
         std::nullopt},
        {"a failed test completes nothing",
         {{21, 0.5}, {22, 0.7}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"one passed knowledge of a test passes it and the lesson before it",
         {{22, 0.75}},
         0.75,
         0.75,
         std::nullopt},
        {"a passed test raises the lesson's own rank",
         {{13, 0.5}, {21, 1.0}},
         1.0,
         1.0,
         std::nullopt},
        {"a lower test leaves the lesson's own rank",
         {{13, 1.0}, {21, 0.8}},
         1.0,
         0.8,
         std::nullopt},
        {"the test's rank is its best knowledge", {{21, 0.8}, {22, 0.9}}, 0.9, 0.9, std::nullopt},
        {"a passed exam completes the whole theme", {{32, 0.8}}, 0.8, 0.8, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The later shapes matter because passing one of them completes what stands before it:
        // with 32 at 0.8, the lesson gets 0.8 without results of its own.
        EXPECT_EQ(server::lessonCompletedRank(kLesson, {&kTest, &kExam}, c.bestRanks), c.lesson);
        EXPECT_EQ(server::lessonCompletedRank(kTest, {&kExam}, c.bestRanks), c.test);
        EXPECT_EQ(server::lessonCompletedRank(kExam, {}, c.bestRanks), c.exam);
    }
}

TEST(ProgressRuleTest, ALessonWithoutKnowledgesIsNeverCompletedByItself) {
    // The rank for knowledge 1 belongs to neither shape, so it must not leak into an empty one.
    EXPECT_EQ(server::ownCompletedRank(LessonShape{{}, false}, {{1, 1.0}}), std::nullopt);
    EXPECT_EQ(server::ownCompletedRank(LessonShape{{}, true}, {{1, 1.0}}), std::nullopt);
}

}  // namespace
