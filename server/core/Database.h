#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// The server's SQLite database (WAL journal). Every statement takes its values as bound
// parameters; no outside text is ever part of SQL. Writes (`query`, `execute`, `transaction`)
// go through one connection serialised by a mutex; `transaction` holds it for a whole group of
// statements. Reads (`read`) take a connection of their own from a pool, one per thread
// reading at the same time, so that they run side by side (WAL readers do not block each other
// or the writer) and see everything committed before they began. Any thread.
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
    // A read-only statement on a pooled connection; never inside `transaction` (it would not
    // see the transaction's own changes).
    std::optional<std::vector<Row>> read(const std::string& sql, const std::vector<Value>& params);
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

    // One SQLite connection with its statements, prepared once per SQL text and reused.
    struct Connection {
        sqlite3* db = nullptr;
        std::map<std::string, sqlite3_stmt*> statements;
        ~Connection();
    };

private:
    void close();
    bool migrate(std::string& error);
    // Adds a column that tables made by an earlier server lack (names are this file's own).
    bool ensureColumn(const std::string& table, const std::string& column,
                      const std::string& definition);
    std::unique_ptr<Connection> takeReader();

    std::string path_;
    std::unique_ptr<Connection> writer_;
    std::recursive_mutex mutex_;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;  // idle ones
};

}  // namespace server
