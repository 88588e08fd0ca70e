#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "review/ReviewEvent.h"
#include "server/core/Database.h"

namespace server {

// Each account's review log: append-only, one row per event id, in the order the server
// first stored them (a cursor is a position in that order). Any thread.
class ReviewStore {
public:
    explicit ReviewStore(Database& db) : db_(db) {}

    // Stores the events the account does not have yet; an id it has keeps its first event.
    // False when the database failed (nothing of the batch is stored then).
    bool add(int64_t userId, const std::vector<zintra::review::ReviewEvent>& events);

    struct Page {
        std::vector<zintra::review::ReviewEvent> events;
        int64_t next = 0;  // the cursor to ask from next time
        bool more = false;
    };
    // Up to `limit` events stored after `cursor`, oldest first.
    std::optional<Page> since(int64_t userId, int64_t cursor, int limit);

private:
    Database& db_;
};

}  // namespace server
