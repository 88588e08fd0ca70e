#pragma once

#include <vector>

#include "CourseWalk.h"
#include "Finding.h"

// Lessons the learning order never lets a learner reach, found by playing a learner who
// finishes every lesson the order opens, until nothing more opens. The order is the app's
// own: each course goes into the API client by its own request, and `LessonHelper` answers
// which lesson is available and keeps the finished flags (in the settings store of the
// checker's writable folder). A lesson counts as opened when it is available and published,
// as the lesson details popup opens it, and as finished when the walk found it finishable.
//
// Reports a lesson id listed twice in a course (the app sees only the last entry), every
// lesson that stays unavailable (with the lesson or theme it waits behind) and every theme
// whose last lesson is never finished. Main thread; the base URL is the setting
// "production_base_url".
class LearningOrderCheck {
public:
    static void run(const std::vector<WalkedCourse>& courses, std::vector<Finding>& findings);

private:
    static void checkCourse(const WalkedCourse& course, std::vector<Finding>& findings);
    // Finishes every lesson that opens and can be finished, until none is left.
    static void playLearner(const WalkedCourse& course);
};
