#include <gtest/gtest.h>

#include <string>

#include "HttpSession.h"
#include "ScriptedAppRun.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// A learner's whole first lesson from a fresh install: the introduction, the sign-in, the
// level, the course, theme and lesson lists, the details popup, the video with its board
// texts, the trainings of all four knowledges with every card solved, one wrong answer on
// purpose in the last knowledge, which is graded, the results popup with its grade, and
// "Следующий урок" to the next lesson's video.
std::string pathSteps(const std::string& device) {
    return openFirstLessonSteps() + R"(wait "Hi!"
expect "Hello!"
)" + firstLessonToResultsSteps(laterKnowledgeTaps(device)) +
           R"(tap "Следующий урок"
wait "Урок 2: Как тебя зовут?"
wait "Тренироваться"
screenshot )";
}

// The first lesson's completed_rank in the demo learner's lesson document, as a server on
// the run's database reports it; -1 when it has none.
double demoRankOfFirstLesson(const testing_support::TempDir& dir) {
    testing_support::ServerProcess server(dir.file("server"));
    EXPECT_TRUE(server.ok()) << server.error();
    HttpSession session;
    EXPECT_TRUE(session.signIn(server.url(), "demo@example.com", "demo"));
    return session.lessonRank(server.url(), 101);
}

class LearnerPathRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LearnerPathRunTest, FromTheIntroductionToTheNextLessonWithTheRankOnTheServer) {
    const std::string device = GetParam();
    testing_support::TempDir dir;
    expectScriptPassesIn(pathSteps(device), dir, device);
    // Three knowledges without a counted error and the graded one with one of its two items
    // wrong: (1 + 1 + 1 + 0.5) / 4.
    EXPECT_NEAR(demoRankOfFirstLesson(dir), 0.875, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Devices, LearnerPathRunTest, ::testing::Values("phone", "tablet"));

}  // namespace
