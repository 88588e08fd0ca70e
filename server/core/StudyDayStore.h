#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/Database.h"

namespace server {

// The days each account studied ("YYYY-MM-DD", the learner's own calendar), once each. Any
// thread.
class StudyDayStore {
public:
    explicit StudyDayStore(Database& db) : db_(db) {}

    // Stores the days the account does not have yet; false when the database failed.
    bool add(int64_t userId, const std::vector<std::string>& days);
    // Every day of the account, oldest first.
    std::optional<std::vector<std::string>> days(int64_t userId);

private:
    Database& db_;
};

}  // namespace server
