#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "server/core/Database.h"

namespace server {

// Results of knowledges (every one kept, with its time) and skipped talk lessons, for a user
// or, signed out, anonymous (no user). Each learner's best rank per knowledge is kept as the
// results arrive, so reading progress costs the same after any number of results. Any thread.
class ProgressStore {
public:
    explicit ProgressStore(Database& db) : db_(db) {}

    bool addResult(std::optional<int64_t> userId, int atomId, double rank);
    // Best rank of each knowledge the user has a result for.
    std::map<int, double> bestRanks(int64_t userId);
    bool addTalkSkip(std::optional<int64_t> userId, int lessonId);

private:
    Database& db_;
};

}  // namespace server
