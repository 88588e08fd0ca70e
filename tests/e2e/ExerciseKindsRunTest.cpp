#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"

namespace {

// The staff account in `zintra --headless` (phone) against the reference server finishes one
// card of every kind in the first lesson of the beginners' course: the matching of texts that
// opens it (the rest of its first two knowledges passed by SKIP), then in its third knowledge a
// typed dialogue answer, an assembly, a gap filling of two gaps, listening with "Далее" and by
// right words, and the two gap fillings under a big text (the two matchings with rows in random
// order passed by SKIP).
const std::string kScript = std::string("wait \"Как заниматься?\"\n") +
                            kStaffSignInAndPickBeginners + R"(tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
wait "Привет и пока"
tap "Привет и пока"
wait "Начать урок"
tap "Начать урок"
wait "Тренироваться"
wait 2
tap "Тренироваться"
wait "Вопрос 1 из 6"
wait 1
tap "Hello!"
wait 1
tap "Bye!"
wait 1
tap "Goodbye!"
)" + skipItems(2, 5, 6) +
                            R"(wait "Продолжить обучение"
tap "Продолжить обучение"
wait "Тренироваться"
wait 2
tap "Тренироваться"
)" + skipItems(1, 3, 3) +
                            R"(wait "Продолжить обучение"
tap "Продолжить обучение"
wait "Тренироваться"
wait 2
tap "Тренироваться"
)" + thirdKnowledgeFirstCardsSteps("tap 750 1643") +
                            skipItems(6, 2, 9) +
                            R"(wait "Вопрос 8 из 9"
wait 1
expect "thanks."
tap "fine"
wait "Вопрос 9 из 9"
wait 1
tap "Fine, thanks."
wait "Продолжить обучение"
screenshot )";

TEST(ExerciseKindsRunTest, OneCardOfEachKindFinishedByTaps) {
    expectScriptPasses(kScript);
}

}  // namespace
