#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// The server's SQLite database (WAL journal). Every statement takes its values as bound
// parameters; no outside text is ever part of SQL. One connection, serialised by a mutex, so
// any thread may call; `transaction` holds the lock for a whole group of statements.
class Database {
public:
    // Binary data, bound as a BLOB (a std::string is bound as UTF-8 text).
    struct Blob {
        std::string bytes;
    };
    using Value = std::variant<std::nullptr_t, int64_t, double, std::string, Blob>;
    using Row = std::vector<Value>;

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creates) the file and its tables. False with `error` set when it cannot.
    bool open(const std::string& path, std::string& error);

    // One statement with `?` parameters; returns its rows, or nullopt when it failed (the
    // failure is logged without the values).
    std::optional<std::vector<Row>> query(const std::string& sql, const std::vector<Value>& params);
    bool execute(const std::string& sql, const std::vector<Value>& params = {});
    int64_t lastInsertId();

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; rolls back when it returns false.
    template <typename Body>
    bool transaction(Body&& body) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!execute("BEGIN IMMEDIATE")) {
            return false;
        }
        if (!body()) {
            execute("ROLLBACK");
            return false;
        }
        return execute("COMMIT");
    }

    // Seconds since 1970, the unit of every *_at column.
    static int64_t unixNow();
    // A user id, or NULL for anonymous.
    static Value optionalId(std::optional<int64_t> id);

    static int64_t asInt(const Value& value, int64_t fallback = 0);
    static double asDouble(const Value& value, double fallback = 0.0);
    static std::string asText(const Value& value);

private:
    void close();

    // Prepared once per SQL text and reused (reset after each run); finalized on close.
    std::map<std::string, sqlite3_stmt*> statements_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
};

}  // namespace server
