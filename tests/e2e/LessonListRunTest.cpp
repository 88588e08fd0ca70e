#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"

namespace {

// The seeded learner opens the first theme of the beginners' course: its lessons with their
// states; the second lesson is locked and its details say why; the first lesson's details
// start it on the lesson video screen. Texts that follow a server reply are waited for; the
// rest is expected at once.
const std::string kScript = R"(wait "Как заниматься?"
)" + std::string(kSignInAndPickBeginners) +
                            R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
wait "Привет и пока"
expect "Выполнено уроков: 0 из 5"
expect "Сдать тему досрочно"
expect "Урок с преподавателем"
tap "Как тебя зовут?"
wait "Будет доступен после прохождения предыдущего"
wait 1
expect "Урок «Как тебя зовут?»"
back
wait 1
tap "Привет и пока"
wait "Начать урок"
wait 1
expect "Урок «Привет и пока»"
expect "Сдать тест досрочно"
expect "Учитель Анна"
expect "17 минут"
tap "Начать урок"
wait "Урок 1: Привет и пока"
expect "Тренироваться"
screenshot )";

TEST(LessonListRunTest, ThemeLockedLessonAndFirstLessonStarted) {
    expectScriptPasses(kScript);
}

}  // namespace
