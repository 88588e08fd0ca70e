// server_many_results_ours: signed-in course documents from 8 keep-alive clients for a learner
// with 200,000 stored results (a database an earlier server left: the results table only);
// server_many_results_baseline: the same learner with none. Every iteration makes 6,400
// requests.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "ServerBenchSupport.h"

namespace {

using namespace server_bench;

constexpr int kClients = 8;
// Shared among the clients, this is 6400 / 8 = 800 requests each per iteration.
constexpr int kRequests = 6400;
constexpr int kResults = 200000;

// Results of the first account (the seeded learner), over many knowledges.
bool writeResults(const std::string& path, int count) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, so it is closed on this path as
        // well.
        sqlite3_close(db);
        return false;
    }
    // The journal mode has to be set before BEGIN, because SQLite cannot switch to WAL inside a
    // transaction. The open transaction then covers all the inserts; without it each row would be
    // committed separately, which is far slower.
    bool written = sqlite3_exec(db,
                                "PRAGMA journal_mode=WAL;"
                                "CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "user_id INTEGER, atom_id INTEGER NOT NULL, "
                                "completed_rank REAL NOT NULL, created_at INTEGER NOT NULL);"
                                "CREATE INDEX results_by_user ON results(user_id, atom_id);"
                                "BEGIN;",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    written = written && sqlite3_prepare_v2(db,
                                            "INSERT INTO results (user_id, atom_id, "
                                            "completed_rank, created_at) VALUES (1, ?, ?, 0)",
                                            -1, &insert, nullptr) == SQLITE_OK;
    // The first failed insert ends the loop and also skips COMMIT, so closing the database rolls
    // the rows back.
    for (int i = 0; written && i < count; ++i) {
        // Ids run from 1 to 2000 and ranks from 0.0 to 1.0 in tenths. For i = 2005 the id is 6 and
        // the rank 0.3. With 200,000 rows each id gets 100 results.
        sqlite3_bind_int(insert, 1, 1 + i % 2000);
        sqlite3_bind_double(insert, 2, (i % 11) / 10.0);
        written = sqlite3_step(insert) == SQLITE_DONE;
        // A statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    // Comes before sqlite3_close, which refuses to close while a statement is still open.
    // Finalizing a null statement does nothing.
    sqlite3_finalize(insert);
    written = written && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return written;
}

void measure(benchmark::State& state, int results) {
    const std::string dbPath = BenchServer::temporaryDatabase();
    if (results > 0 && !writeResults(dbPath, results)) {
        state.SkipWithError("cannot write the results");
        return;
    }
    measureCourseDocuments(state, kClients, kRequests, nullptr, dbPath);
}

void server_many_results_ours(benchmark::State& state) {
    measure(state, kResults);
}

// Differs from the other benchmark only in the number of stored rows, so a gap between the two
// shows what the stored results cost.
void server_many_results_baseline(benchmark::State& state) {
    measure(state, 0);
}

BENCHMARK(server_many_results_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(server_many_results_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
