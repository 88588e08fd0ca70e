#pragma once

#include <chrono>
#include <string>

#include "engine/image/Image.h"
#include "support/TempDir.h"

// Steps from the introduction's last page: the seeded learner signs in with e-mail and
// password and picks the beginners' level.
constexpr const char* kSignInAndPickBeginners = R"(tap "Начать заниматься"
wait 1
tap "Вход"
wait 1
tap "E-mail"
type "demo@example.com"
tap "Пароль"
type "demo"
tap "Войти"
wait "Начинающий"
tap "Начинающий"
wait 1
)";
// The same for the seeded staff account, whose training screen has SKIP.
constexpr const char* kStaffSignInAndPickBeginners = R"(tap "Начать заниматься"
wait 1
tap "Вход"
wait 1
tap "E-mail"
type "staff@example.com"
tap "Пароль"
type "staff"
tap "Войти"
wait "Начинающий"
tap "Начинающий"
wait 1
)";

// Steps from the start of a fresh install to the video of the first lesson of the beginners'
// course, with the seeded learner signed in.
inline std::string openFirstLessonSteps() {
    return std::string("wait \"Как заниматься?\"\n") + kSignInAndPickBeginners +
           R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
wait "Привет и пока"
tap "Привет и пока"
wait "Начать урок"
tap "Начать урок"
wait "Тренироваться"
)";
}

// Plays `script` in `zintra --headless` (phone) against a fresh reference server on loopback,
// with a fresh data folder, and expects it to pass within `limit`. The script's last line is
// "screenshot " without its file: the run appends a file of its own and expects a phone-sized
// picture there. zintra's log goes to this test's output.
void expectScriptPasses(const std::string& script, std::chrono::milliseconds limit);
// The same, and the picture of the last screenshot (empty when there is none).
engine::Image expectScriptPassesWithPicture(const std::string& script,
                                            std::chrono::milliseconds limit);
// The same in `dir` (the server's database in "server", the app's data folder in "data"), so
// that the test can look at what the run left there.
engine::Image expectScriptPassesIn(const std::string& script, std::chrono::milliseconds limit,
                                   const testing_support::TempDir& dir);
