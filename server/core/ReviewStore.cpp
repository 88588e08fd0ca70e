#include "server/core/ReviewStore.h"

namespace server {

bool ReviewStore::add(int64_t userId, const std::vector<zintra::review::ReviewEvent>& events) {
    return db_.transaction([&] {
        for (const auto& event : events) {
            if (!db_.execute("INSERT INTO review_events (user_id, event_id, item, reviewed_at, "
                             "rating) VALUES (?, ?, ?, ?, ?) "
                             "ON CONFLICT (user_id, event_id) DO NOTHING",
                             {userId, event.id, event.item, event.time,
                              int64_t{static_cast<int>(event.rating)}})) {
                return false;
            }
        }
        return true;
    });
}

std::optional<ReviewStore::Page> ReviewStore::since(int64_t userId, int64_t cursor, int limit) {
    const auto rows = db_.read(
        "SELECT seq, event_id, item, reviewed_at, rating FROM review_events "
        "WHERE user_id = ? AND seq > ? ORDER BY seq LIMIT ?",
        {userId, cursor, int64_t{limit} + 1});
    if (!rows) {
        return std::nullopt;
    }
    Page page;
    page.next = cursor;
    for (const auto& row : *rows) {
        if (static_cast<int>(page.events.size()) == limit) {
            page.more = true;
            break;
        }
        page.next = Database::asInt(row[0]);
        page.events.push_back({Database::asText(row[1]), Database::asText(row[2]),
                               Database::asInt(row[3]),
                               static_cast<zintra::review::Rating>(Database::asInt(row[4], 3))});
    }
    return page;
}

}  // namespace server
