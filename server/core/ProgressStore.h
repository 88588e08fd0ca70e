#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "server/core/Database.h"
#include "server/core/ReadCache.h"

namespace server {

// Results of knowledges (every one kept, with its time) and skipped talk lessons, for a user
// or, signed out, anonymous (no user). Each learner's best rank per knowledge is kept as the
// results arrive, so reading progress costs the same after any number of results; the best
// ranks of learners seen lately are also kept in memory. Any thread.
class ProgressStore {
public:
    explicit ProgressStore(Database& db) : db_(db) {}

    bool addResult(std::optional<int64_t> userId, int atomId, double rank);
    // Best rank of each knowledge the user has a result for.
    // Shared and never changed afterwards (a new result makes a new map), so readers copy
    // nothing.
    using Ranks = std::shared_ptr<const std::map<int, double>>;
    Ranks bestRanks(int64_t userId);
    bool addTalkSkip(std::optional<int64_t> userId, int lessonId);

private:
    Database& db_;
    ReadCache<int64_t, Ranks> bestRanks_{std::chrono::seconds(5)};
};

}  // namespace server
