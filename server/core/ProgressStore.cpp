/*
 * Stores results and skipped talks, and serves each learner's best ranks through a cache. A new
 * result is written to the database first; only then is the cached map replaced, so the cache does
 * not run ahead of the tables. Reads go to the database only when the cache has no fresh entry.
 */
#include "server/core/ProgressStore.h"

namespace server {

bool ProgressStore::addResult(std::optional<int64_t> userId, int atomId, double rank) {
    // History row and best rank share one transaction so that they agree. The second insert runs
    // only for a signed-in user and only after the first succeeded. MAX keeps the better rank: 0.8
    // stored and 0.6 new stays 0.8.
    const bool stored = db_.transaction([&] {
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
    if (stored && userId) {
        // Does nothing for a learner who is not cached; the next read loads the new rank. If a
        // load already picked it up, the comparison below finds nothing to raise.
        bestRanks_.update(*userId, [&](Ranks& ranks) {
            const auto it = ranks->find(atomId);
            if (it == ranks->end() || it->second < rank) {
                // Readers may still hold the old map, so a copy is changed and the pointer
                // swapped.
                auto changed = std::make_shared<std::map<int, double>>(*ranks);
                (*changed)[atomId] = rank;
                ranks = std::move(changed);
            }
        });
    }
    return stored;
}

ProgressStore::Ranks ProgressStore::bestRanks(int64_t userId) {
    return bestRanks_
        .get(userId,
             [&]() -> std::optional<Ranks> {
                 const auto rows = db_.read(
                     "SELECT atom_id, completed_rank FROM best_ranks WHERE user_id = ?", {userId});
                 if (!rows) {
                     // Returning nullopt keeps a failed read out of the cache, so the next call
                     // tries again; this caller gets an empty map. A user without results also
                     // gets an empty map, but that one is cached.
                     return std::nullopt;
                 }
                 auto ranks = std::make_shared<std::map<int, double>>();
                 for (const auto& row : *rows) {
                     (*ranks)[static_cast<int>(Database::asInt(row[0]))] =
                         Database::asDouble(row[1]);
                 }
                 return Ranks(std::move(ranks));
             })
        .value_or(std::make_shared<const std::map<int, double>>());
}

bool ProgressStore::addTalkSkip(std::optional<int64_t> userId, int lessonId) {
    return db_.execute("INSERT INTO talk_skips (user_id, lesson_id, created_at) VALUES (?, ?, ?)",
                       {Database::optionalId(userId), int64_t{lessonId}, Database::unixNow()});
}

}  // namespace server
