#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"

namespace {

// The seeded learner in `zintra --headless` (phone) against the reference server opens the
// first lesson of the beginners' course and does the trainings of its first two knowledges by
// taps: a matching of texts, a text choice, an assembly to a picture, a sound choice, a picture
// choice and a dialogue choice, then a translation choice and two assemblies. Options lie in
// random order: where they have no text, both places are tapped (a wrong first one marks the
// card, a right one ends it, and a tap on the finished card moves on).
const std::string kScript = openFirstLessonSteps() + R"(wait 2
tap "Тренироваться"
wait "Вопрос 1 из 6"
wait 1
tap "Hello!"
wait 1
tap "Bye!"
wait 1
tap "Goodbye!"
wait "Вопрос 2 из 6"
wait 1
tap "Hi!"
wait "Вопрос 3 из 6"
wait 1
expect "hello"
tap "hello"
wait 1
expect "Hello,"
tap "anna"
wait "Вопрос 4 из 6"
wait 1
expect "выбрать"
tap 1342 1389
wait 1
tap 1342 1635
wait "Вопрос 5 из 6"
wait 1
tap 300 1298
wait 1
tap 845 1298
wait "Вопрос 6 из 6"
wait 1
tap "Hi! I am fine."
wait "Продолжить обучение"
tap "Продолжить обучение"
wait "Тренироваться"
wait 2
tap "Тренироваться"
wait "Вопрос 1 из 3"
wait 1
tap "Good evening!"
wait "Вопрос 2 из 3"
wait 1
tap "good"
wait 1
tap "morning"
wait 1
tap "anna"
wait "Вопрос 3 из 3"
wait 1
tap "goodbye"
wait 1
tap "tom"
wait "Продолжить обучение"
screenshot )";

TEST(TrainingRunTest, FirstKnowledgesOfTheFirstLessonSolvedByTaps) {
    expectScriptPasses(kScript, std::chrono::minutes(3));
}

}  // namespace
