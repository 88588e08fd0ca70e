#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptedAppRun.h"
#include "engine/storage/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// Plays `steps` in `zintra --headless` on `device` with the data folder `data` against `url`,
// and expects the script to pass.
void expectRunPasses(const testing_support::TempDir& dir, const std::string& data,
                     const std::string& url, const std::string& device, const std::string& steps) {
    SCOPED_TRACE(device);
    const std::string script = dir.file(data + "-steps.txt");
    ASSERT_TRUE(engine::FileSystem::getInstance().writeStringToFile(steps, script));
    testing_support::ChildProcess app({ZINTRA_APP, "--headless", "--data-dir", dir.file(data),
                                       "--server", url, "--device", device, "--script", script});
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitForExit(testing_support::kRunBound), 0) << "the script failed (log above)";
}

// The first theme's exam passed on the phone without an error (its first knowledge: an
// assembly and a translation choice). The phone then counts the whole theme finished, and so
// must the server: a tablet signed in to the same account afterwards shows the same theme and
// course progress.
TEST(TwoDevicesRunTest, AnExamPassedOnThePhoneIsPassedOnTheTablet) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.file("server"));
    ASSERT_TRUE(server.ok()) << server.error();

    const std::string openTheme = std::string("wait \"Как заниматься?\"\n") +
                                  kSignInAndPickBeginners + R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
)";
    expectRunPasses(dir, "phone", server.url(), "phone", openTheme + R"(wait "Экзамен: знакомство"
expect "Выполнено уроков: 0 из 5"
tap "Экзамен: знакомство"
wait "Начать экзамен"
tap "Начать экзамен"
wait "Экзамен 5: Экзамен: знакомство"
wait 2
tap "Начать экзамен"
wait "Вопрос 1 из 2"
wait 1
tap "what"
wait 1
tap "is"
wait 1
tap "your"
wait 1
tap "name"
wait "Вопрос 2 из 2"
wait 1
tap "Nice to meet you!"
wait "Экзамен сдан"
wait "Ошибок: 0 из 2"
tap 540 1860
wait "Выполнено уроков: 5 из 5"
wait 1
)");

    // Four of the course's thirteen counted lessons (the teacher lesson has no knowledges).
    expectRunPasses(dir, "tablet", server.url(), "tablet",
                    std::string("wait \"Как заниматься?\"\n") + kSignInAndPickBeginners +
                        R"(wait "Продолжить занятия"
expect "30 %"
tap "Продолжить занятия"
wait "Знакомство"
tap "Знакомство"
wait "Экзамен: знакомство"
expect "Выполнено уроков: 5 из 5"
)");
}

}  // namespace
