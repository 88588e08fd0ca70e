#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"

namespace {

// A new learner in `zintra --headless` against the reference server: the introduction, swiped
// through its four pages, leads to the login; signed in with the seeded account, the learner
// picks a level, reads the course's details, goes back and opens the course's themes. Texts
// that follow a server reply are waited for; the rest is expected at once.
const std::string kScript = R"(wait "Как заниматься?"
expect "Проходите урок за уроком"
swipe 1200 1500 300 1500
wait 1
expect "Смотрите видео с учителем"
# a short swipe stays on the page
swipe 1000 1500 900 1500
wait 1
expect "Смотрите видео с учителем"
swipe 1200 1500 300 1500
wait 1
expect "Выполняйте тренировки"
swipe 1200 1500 300 1500
wait 1
expect "Сдавайте тесты и экзамены"
)" + std::string(kSignInAndPickBeginners) +
                            R"(expect "Английский для начинающих"
tap "Подробнее >"
wait 1
expect "Подробнее"
expect "нуля."
back
wait 1
tap "Начать заниматься"
wait "Знакомство"
expect "Глагол to be"
screenshot )";

TEST(CourseSelectionRunTest, IntroductionLoginCourseDetailsAndThemes) {
    expectScriptPasses(kScript);
}

}  // namespace
