#include "server/core/ProgressStore.h"

namespace server {

bool ProgressStore::addResult(std::optional<int64_t> userId, int atomId, double rank) {
    return db_.transaction([&] {
        return db_.execute(
                   "INSERT INTO results (user_id, atom_id, completed_rank, created_at) "
                   "VALUES (?, ?, ?, ?)",
                   {Database::optionalId(userId), int64_t{atomId}, rank, Database::unixNow()}) &&
               (!userId ||
                db_.execute("INSERT INTO best_ranks (user_id, atom_id, completed_rank) "
                            "VALUES (?, ?, ?) ON CONFLICT (user_id, atom_id) DO UPDATE SET "
                            "completed_rank = MAX(completed_rank, excluded.completed_rank)",
                            {*userId, int64_t{atomId}, rank}));
    });
}

std::map<int, double> ProgressStore::bestRanks(int64_t userId) {
    std::map<int, double> ranks;
    const auto rows =
        db_.read("SELECT atom_id, completed_rank FROM best_ranks WHERE user_id = ?", {userId});
    if (rows) {
        for (const auto& row : *rows) {
            ranks[static_cast<int>(Database::asInt(row[0]))] = Database::asDouble(row[1]);
        }
    }
    return ranks;
}

bool ProgressStore::addTalkSkip(std::optional<int64_t> userId, int lessonId) {
    return db_.execute("INSERT INTO talk_skips (user_id, lesson_id, created_at) VALUES (?, ?, ?)",
                       {Database::optionalId(userId), int64_t{lessonId}, Database::unixNow()});
}

}  // namespace server
