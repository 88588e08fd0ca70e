/*
 * Derives from a learner's best ranks whether a lesson is completed and with what rank, and turns
 * lesson counts into a percentage. The functions keep no state; lessonCompletedRank applies
 * ownCompletedRank to the lesson and to each test after it.
 */
#include "server/core/ProgressRule.h"

#include <algorithm>

namespace server {

std::optional<double> ownCompletedRank(const LessonShape& lesson,
                                       const std::map<int, double>& bestRanks) {
    if (lesson.knowledgeIds.empty()) {
        return std::nullopt;
    }
    if (lesson.graded) {
        std::optional<double> best;
        for (const int id : lesson.knowledgeIds) {
            if (const auto it = bestRanks.find(id); it != bestRanks.end()) {
                best = std::max(best.value_or(it->second), it->second);
            }
        }
        // Only the comparison is in single precision: 0.74999999 rounds to 0.75f and passes, yet
        // is returned as it was.
        if (!best || static_cast<float>(*best) < kPassRank) {
            return std::nullopt;
        }
        return best;
    }
    if (bestRanks.find(lesson.knowledgeIds.back()) == bestRanks.end()) {
        return std::nullopt;
    }
    double sum = 0.0;
    int counted = 0;
    for (const int id : lesson.knowledgeIds) {
        if (const auto it = bestRanks.find(id); it != bestRanks.end()) {
            sum += it->second;
            ++counted;
        }
    }
    // `counted` is at least 1, since the last knowledge was found above.
    return sum / static_cast<double>(counted);
}

std::optional<double> lessonCompletedRank(const LessonShape& lesson,
                                          const std::vector<const LessonShape*>& gradedAfter,
                                          const std::map<int, double>& bestRanks) {
    std::optional<double> rank = ownCompletedRank(lesson, bestRanks);
    for (const LessonShape* test : gradedAfter) {
        // Raises, never lowers: 0.6 with a passed test of 0.9 becomes 0.9, while 0.95 stays.
        if (const auto passed = ownCompletedRank(*test, bestRanks)) {
            rank = std::max(rank.value_or(*passed), *passed);
        }
    }
    return rank;
}

int coursePercent(int completedLessons, int countedLessons) {
    if (countedLessons <= 0) {
        return 0;
    }
    // Multiplied before the integer division, so 2 of 3 gives 66, not 0.
    return completedLessons * 100 / countedLessons;
}

}  // namespace server
