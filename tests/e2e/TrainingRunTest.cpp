#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"

namespace {

// The seeded learner in `zintra --headless` (phone) against the reference server opens the
// first lesson of the beginners' course and does the trainings of its first two knowledges by
// taps.
const std::string kScript =
    openFirstLessonSteps() + firstTwoKnowledgesSteps(phoneTaps()) + "screenshot ";

TEST(TrainingRunTest, FirstKnowledgesOfTheFirstLessonSolvedByTaps) {
    expectScriptPasses(kScript);
}

}  // namespace
