#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "support/ServerProcess.h"

namespace server_testing {

// The real server binary over the small course (CourseFixture), started by a test with the
// settings it needs ("key=value", passed as --set).
class ServerBinaryFixture : public ::testing::Test {
protected:
    void startServer(const std::vector<std::string>& settings = {}) {
        std::vector<std::string> args = {"--content", course_.root()};
        for (const auto& setting : settings) {
            args.insert(args.end(), {"--set", setting});
        }
        server_ = std::make_unique<testing_support::ServerProcess>(data_.path(), args);
        ASSERT_TRUE(server_->ok()) << server_->error();
    }
    // Lets this process open `count` more sockets; false when its hard limit does not.
    static bool allowSockets(rlim_t count) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < count + 200) {
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, count + 200);
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        return limit.rlim_cur >= count + 200;
    }
    const std::string& url() const { return server_->url(); }
    std::string database() const { return data_.file("server.sqlite"); }
    // The rows of a query on the server's database, each column as text ("" for NULL).
    std::vector<std::vector<std::string>> queryDatabase(const std::string& sql) const {
        std::vector<std::vector<std::string>> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open(database().c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const auto* text = sqlite3_column_text(statement, i);
                    row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
                }
                rows.push_back(std::move(row));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return rows;
    }
    int port() const { return server_->port(); }

    CourseFixture course_;
    testing_support::TempDir data_;
    std::unique_ptr<testing_support::ServerProcess> server_;
};

}  // namespace server_testing
