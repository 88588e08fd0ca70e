/*
 * Computes lesson and course progress from plain values, without storage or shared state.
 */
#include "server/core/ProgressRule.h"

namespace server {

std::optional<double> lessonCompletedRank(const std::vector<int>& knowledgeIds,
                                          const std::map<int, double>& bestRanks) {
    // Also keeps the division below from dividing by zero.
    if (knowledgeIds.empty()) {
        return std::nullopt;
    }
    double sum = 0.0;
    for (const int id : knowledgeIds) {
        const auto it = bestRanks.find(id);
        if (it == bestRanks.end()) {
            return std::nullopt;
        }
        sum += it->second;
    }
    // Ranks 0.5 and 1.0 give 0.75.
    return sum / static_cast<double>(knowledgeIds.size());
}

int coursePercent(int completedLessons, int countedLessons) {
    if (countedLessons <= 0) {
        return 0;
    }
    // Multiplying first keeps the fraction: 2 of 3 gives 200 / 3 = 66, while 2 / 3 would be 0.
    return completedLessons * 100 / countedLessons;
}

}  // namespace server
