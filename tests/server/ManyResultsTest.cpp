/*
 * Checks that a learner with a million stored results does not slow the server down.
 * writeEarlierDatabase() fills a database file directly through SQLite, then a server process is
 * started on that directory. Sixteen threads sign in as that learner and fetch the same course
 * document repeatedly, with a timeout on their client. A thread counts only correct replies and
 * gives up at the first bad one, so a slow or wrong answer shows as a count below five.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <memory>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "support/ServerProcess.h"

namespace server_testing {
namespace {

using namespace std::chrono_literals;

// A database as an earlier server left it: only results, `count` of them for the first account
// (the seeded learner), spread over the small course's knowledges and many others, each with a
// best rank of 0.6.
void writeEarlierDatabase(const std::string& path, int count) {
    // The file has to be complete and closed before the server opens it. The BEGIN at the end of
    // this script stays open until the COMMIT below, so the inserts share one transaction; a
    // commit for each row would make a million of them very slow.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "user_id INTEGER, atom_id INTEGER NOT NULL, "
                           "completed_rank REAL NOT NULL, created_at INTEGER NOT NULL);"
                           "CREATE INDEX results_by_user ON results(user_id, atom_id);"
                           "BEGIN;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO results (user_id, atom_id, completed_rank, "
                                 "created_at) VALUES (1, ?, ?, 0)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    const int known[] = {1021, 1022, 1031, 2101};
    for (int i = 0; i < count; ++i) {
        // Of every eight rows, four go to the known ids and four to ids from 5000 up: i = 0 gives
        // 1021, i = 3 gives 2101, i = 4 gives 5004.
        sqlite3_bind_int(insert, 1, i % 8 < 4 ? known[i % 4] : 5000 + i % 1000);
        // The rank changes every eight rows and runs from 0.0 to 0.6: rows 0 to 7 get 0.0, rows 48
        // to 55 get 0.6, and row 56 starts again at 0.0. So a known id reaches its best rank
        // within the first 56 rows.
        sqlite3_bind_double(insert, 2, (i / 8 % 7) / 10.0);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    // Finalized before closing, since sqlite3_close() refuses while a statement is still open.
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(ManyResultsTest, OneLearnersManyResultsSlowNobody) {
    CourseFixture course;
    testing_support::TempDir data;
    writeEarlierDatabase(data.file("server.sqlite"), 1000000);
    testing_support::ServerProcess server(data.path(), {"--content", course.root()});
    ASSERT_TRUE(server.ok()) << server.error();

    // Signed-in course documents from 16 clients at once, each bounded.
    constexpr int kClients = 16;
    // Each thread writes to its own element and the main thread reads after joining them all, so
    // no lock is needed.
    std::vector<int> served(kClients, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // The index is captured by value, because the loop changes `c` while the thread runs.
        clients.emplace_back([&, c] {
            HttpClient http;
            http.setTimeout(5s);
            const auto login = http.get(server.url() + "/api/auth.php" + statsString() +
                                        "&email=" + encryptedQueryValue("demo@example.com") +
                                        "&password=" + encryptedQueryValue("demo"));
            if (login.status != 200) {
                return;
            }
            for (int r = 0; r < 5; ++r) {
                const auto reply = http.get(server.url() + "/api/teacher/get_level.php?level=a1");
                rapidjson::Document level;
                level.Parse(reply.body);
                if (reply.status != 200 || !level.IsObject() || !level.HasMember("blocks")) {
                    return;
                }
                const auto& entry = level["blocks"][0]["lessons"][0];
                // The best rank was written as 6 / 10.0, which is the same double as 0.6, so the
                // exact comparison holds if the value comes through storage and JSON without loss.
                if (!entry.HasMember("completed_rank") ||
                    entry["completed_rank"].GetDouble() != 0.6) {
                    return;
                }
                ++served[static_cast<size_t>(c)];
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    for (int c = 0; c < kClients; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(served[static_cast<size_t>(c)], 5);
    }
}

}  // namespace
}  // namespace server_testing
