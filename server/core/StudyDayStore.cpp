/*
 * Keeps an account's study days as rows of one table, where a day added twice stays one row.
 */
#include "server/core/StudyDayStore.h"

namespace server {

bool StudyDayStore::add(int64_t userId, const std::vector<std::string>& days) {
    return db_.transaction([&] {
        for (const auto& day : days) {
            if (!db_.execute("INSERT INTO study_days (user_id, day) VALUES (?, ?) "
                             "ON CONFLICT (user_id, day) DO NOTHING",
                             {userId, day})) {
                return false;
            }
        }
        return true;
    });
}

std::optional<std::vector<std::string>> StudyDayStore::days(int64_t userId) {
    // YYYY-MM-DD text sorts by date, so this order is oldest first.
    const auto rows =
        db_.read("SELECT day FROM study_days WHERE user_id = ? ORDER BY day", {userId});
    // An account without days gives an empty list, not nullopt.
    if (!rows) {
        return std::nullopt;
    }
    std::vector<std::string> days;
    for (const auto& row : *rows) {
        days.push_back(Database::asText(row[0]));
    }
    return days;
}

}  // namespace server
