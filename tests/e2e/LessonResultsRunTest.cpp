#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"
#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"

namespace {

// The seeded staff account signs in, opens the first theme's test, runs it to its end (its
// matching card shows its rows in a random order, so both items are passed by SKIP, which
// counts no error) and meets the results.
const std::string kScript = std::string("wait \"Начать заниматься\"\n") +
                            kStaffSignInAndPickBeginners +
                            R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
wait "Тест: знакомство"
tap "Тест: знакомство"
wait "Начать экзамен"
tap "Начать экзамен"
# the test's video screen, then its graded run
wait "Экзамен 4: Тест: знакомство"
wait 1
tap "Начать экзамен"
wait "Вопрос 1 из 2"
wait 1
tap "SKIP"
wait "Вопрос 2 из 2"
wait 1
tap "SKIP"
wait "Ошибок: "
wait 1
expect "Ошибок: 0 из "
expect "Прекрасно"
expect "Экзамен сдан"
expect "Следующий урок"
screenshot )";

TEST(LessonResultsRunTest, AGradedRunEndsInTheResultsAndTheLoginReachesAnalytics) {
    testing_support::TempDir dir;
    expectScriptPassesIn(kScript, dir);
    const std::string analytics =
        engine::FileSystem::getInstance().getStringFromFile(dir.file("data/analytics.jsonl"));
    EXPECT_NE(analytics.find("\"name\":\"analytics_login\""), std::string::npos) << analytics;
    EXPECT_NE(analytics.find("\"call\":\"identifyExponeaCustomer\""), std::string::npos)
        << analytics;
}

}  // namespace
