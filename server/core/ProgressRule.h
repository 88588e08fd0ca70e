#pragma once

#include <map>
#include <optional>
#include <vector>

namespace server {

// How results become the progress that course and lesson documents report (also in
// server/README.md). It counts a lesson completed exactly when the app does, and gives it the
// rank the app shows, so that every device of a learner shows the same:
// - an ordinary lesson is completed once its last knowledge has a result (its graded run, also
//   when taken early); its rank is the mean of the best ranks of its knowledges that have one;
// - a test or an exam is completed once one of its knowledges has a best rank of 0.75 or more
//   (a passed graded run); its rank is the highest best rank of its knowledges;
// - a passed test or exam completes every lesson before it in its theme, whose rank is then at
//   least the test's;
// - a course's progress is the share of its counted lessons (published, with knowledges) that
//   are completed, in whole percent rounded down.

// What a lesson's rank is made of.
struct LessonShape {
    std::vector<int> knowledgeIds;  // in the lesson's order
    bool graded = false;            // a test or an exam
};

// A graded run is passed from this rank (compared in single precision, as the app does).
constexpr float kPassRank = 0.75f;

// The lesson's rank from its own results; nullopt while it is not completed by them.
// `bestRanks`: knowledge id -> best rank.
std::optional<double> ownCompletedRank(const LessonShape& lesson,
                                       const std::map<int, double>& bestRanks);

// The lesson's rank, its own raised to that of every passed test or exam of `gradedAfter` (the
// tests and exams after it in its themes); nullopt while it is not completed.
std::optional<double> lessonCompletedRank(const LessonShape& lesson,
                                          const std::vector<const LessonShape*>& gradedAfter,
                                          const std::map<int, double>& bestRanks);

int coursePercent(int completedLessons, int countedLessons);

}  // namespace server
