#pragma once

#include <map>
#include <optional>
#include <vector>

namespace server {

// How results become the progress that course documents report (also in server/README.md):
// - a lesson's completed_rank is the mean, over its knowledges, of the best rank the learner
//   reached in each; it exists only once every knowledge of the lesson has a result;
// - a course's progress is the share of its counted lessons (published, with knowledges) that
//   have a completed_rank, in whole percent rounded down.

// `bestRanks`: knowledge id -> best rank. nullopt while a knowledge lacks a result (or the
// lesson has none).
std::optional<double> lessonCompletedRank(const std::vector<int>& knowledgeIds,
                                          const std::map<int, double>& bestRanks);

int coursePercent(int completedLessons, int countedLessons);

}  // namespace server
