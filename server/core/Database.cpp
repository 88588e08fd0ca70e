/*
 * Runs the server's SQL on SQLite through one writing connection and a pool of reading ones.
 * `open` comes first: it sets up the writer, creates the tables, adds later columns and migrates
 * old data. `query`, `execute` and `transaction` share the writer under a recursive mutex, while
 * `read` borrows a pooled connection and falls back to the writer. Both ways end in
 * `runStatement`, which keeps prepared statements per connection and copies the rows into variants
 * that the as* helpers unpack.
 */
#include "server/core/Database.h"

#include <sqlite3.h>

#include <ctime>

#include "engine/base/Log.h"
#include "server/core/LogText.h"

namespace server {

namespace {

// Runs at every `open`, so each statement has IF NOT EXISTS. That also means a new column written
// here does not reach a table that already exists; it needs an `ensureColumn` call in `open` as
// well. A nullable user_id marks rows that may be anonymous. UNIQUE (user_id, event_id) refuses a
// second copy of the same review event from one learner.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    name TEXT NOT NULL DEFAULT '',
    password_hash TEXT NOT NULL,
    password_salt TEXT NOT NULL,
    password_iterations INTEGER NOT NULL,
    is_admin INTEGER NOT NULL DEFAULT 0,
    not_confirm INTEGER NOT NULL DEFAULT 1,
    autologintoken TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS social_accounts (
    network TEXT NOT NULL,
    identity TEXT NOT NULL,
    user_id INTEGER NOT NULL REFERENCES users(id),
    PRIMARY KEY (network, identity)
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER REFERENCES users(id),
    atom_id INTEGER NOT NULL,
    completed_rank REAL NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS results_by_user ON results(user_id, atom_id);
CREATE TABLE IF NOT EXISTS best_ranks (
    user_id INTEGER NOT NULL,
    atom_id INTEGER NOT NULL,
    completed_rank REAL NOT NULL,
    PRIMARY KEY (user_id, atom_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS review_events (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id),
    event_id TEXT NOT NULL,
    item TEXT NOT NULL,
    reviewed_at INTEGER NOT NULL,
    rating INTEGER NOT NULL,
    UNIQUE (user_id, event_id)
);
CREATE TABLE IF NOT EXISTS study_days (
    user_id INTEGER NOT NULL REFERENCES users(id),
    day TEXT NOT NULL,
    PRIMARY KEY (user_id, day)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS talk_skips (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER REFERENCES users(id),
    lesson_id INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    email TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    body TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS recovery_requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    address_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS password_tokens (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER REFERENCES users(id),
    email TEXT NOT NULL,
    text TEXT NOT NULL,
    type TEXT NOT NULL,
    platform TEXT NOT NULL,
    screenshot BLOB,
    created_at INTEGER NOT NULL,
    screenshot_file TEXT
);
)sql";

void bindValue(sqlite3_stmt* statement, int index, const Database::Value& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        sqlite3_bind_int64(statement, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        sqlite3_bind_double(statement, index, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        // The length is passed, so text with a zero byte inside is bound whole. SQLITE_TRANSIENT
        // makes SQLite take its own copy, so the binding does not depend on how long `value`
        // lives.
        sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    } else if (const auto* blob = std::get_if<Database::Blob>(&value)) {
        sqlite3_bind_blob64(statement, index, blob->bytes.data(), blob->bytes.size(),
                            SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

// Text and blobs both come back as std::string, so a value bound as Database::Blob is not read
// back as one. NULL becomes nullptr.
Database::Value columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The pointer is fetched before the size, the order SQLite asks for, since fetching
            // may convert the value. A blob of zero length gives a null pointer, which becomes an
            // empty string.
            const void* data = sqlite3_column_blob(statement, column);
            const int size = sqlite3_column_bytes(statement, column);
            return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                        : std::string();
        }
        default:
            return nullptr;
    }
}

// Runs one statement on `connection`; its rows, or nullopt when it failed (logged without
// the values).
std::optional<std::vector<Database::Row>> runStatement(Database::Connection& connection,
                                                       const std::string& sql,
                                                       const std::vector<Database::Value>& params) {
    if (!connection.db) {
        return std::nullopt;
    }
    // A new SQL text gets a null entry here, which the prepare call fills in. The reference stays
    // valid because std::map does not move its elements. Entries live as long as the connection,
    // so SQL with values written into it would add a statement for every value.
    sqlite3_stmt*& statement = connection.statements[sql];
    if (!statement &&
        sqlite3_prepare_v2(connection.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        engine::logf("database: cannot prepare a statement: %s",
                     logText(sqlite3_errmsg(connection.db)).c_str());
        // Without this a null statement would stay cached under the text. `statement` refers into
        // the erased entry and must not be used afterwards.
        connection.statements.erase(sql);
        return std::nullopt;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] fills the first `?`.
        bindValue(statement, static_cast<int>(i + 1), params[i]);
    }
    std::vector<Database::Row> rows;
    int step = SQLITE_ROW;
    // Rows are copied out in full, so nothing returned points into the statement and it can be
    // reset at once. A write without results ends on the first step and gives an empty vector,
    // which still counts as success.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        Database::Row row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            row.push_back(columnValue(statement, c));
        }
        rows.push_back(std::move(row));
    }
    // Done on failure too, as the cached statement will be used again. A SELECT left without a
    // reset could keep its snapshot open and hold back WAL checkpoints; clearing the bindings
    // frees the copied values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (step != SQLITE_DONE) {
        engine::logf("database: a statement failed: %s",
                     logText(sqlite3_errmsg(connection.db)).c_str());
        return std::nullopt;
    }
    return rows;
}

// Schema versions (PRAGMA user_version): 1 keeps each learner's best rank per knowledge in
// best_ranks, filled from the results kept before.
constexpr int64_t kSchemaVersion = 1;

}  // namespace

Database::Connection::~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, statement] : statements) {
        sqlite3_finalize(statement);
    }
    if (db) {
        sqlite3_close(db);
    }
}

Database::~Database() {
    close();
}

// Drops the idle readers before the writer. `open` also calls this, to discard an earlier database
// and to clean up after each failed step.
void Database::close() {
    {
        std::lock_guard<std::mutex> lock(readersMutex_);
        readers_.clear();
    }
    writer_.reset();
}

bool Database::open(const std::string& path, std::string& error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    close();
    path_ = path;
    writer_ = std::make_unique<Connection>();
    sqlite3*& db = writer_->db;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and the message belongs
        // to it. It is therefore copied before `close` destroys the connection and leaves `db`
        // dangling.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        close();
        return false;
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    // SQLite keeps the foreign_keys setting per connection, so it has to be turned on at each
    // open; the journal mode is stored in the database file.
    const std::string setup =
        std::string("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; ") + kSchema;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "cannot create the tables";
        sqlite3_free(message);
        close();
        return false;
    }
    // Databases made before mails had a text lack that column; those made before screenshots
    // became files (ScreenshotStore.h) lack screenshot_file (their screenshots stay in
    // the screenshot column).
    if (!ensureColumn("outbox", "body", "TEXT NOT NULL DEFAULT ''") ||
        !ensureColumn("feedback", "screenshot_file", "TEXT")) {
        error = "cannot update the tables";
        close();
        return false;
    }
    if (!migrate(error)) {
        close();
        return false;
    }
    return true;
}

bool Database::ensureColumn(const std::string& table, const std::string& column,
                            const std::string& definition) {
    const auto found =
        query("SELECT name FROM pragma_table_info(?) WHERE name = ?", {table, column});
    return found && (!found->empty() ||
                     execute("ALTER TABLE " + table + " ADD COLUMN " + column + " " + definition));
}

// Brings the data up to kSchemaVersion, after `open` has made sure that the tables and columns
// exist. A new file reports version 0 and takes the same path, with no results to copy.
bool Database::migrate(std::string& error) {
    const auto version = query("PRAGMA user_version", {});
    if (!version || version->empty()) {
        error = "cannot read the schema version";
        return false;
    }
    if (asInt(version->front()[0]) >= kSchemaVersion) {
        return true;
    }
    // The version number is part of the transaction: if any step fails, the rollback leaves the
    // old version and the next `open` tries again. Emptying best_ranks first keeps the INSERT
    // clear of primary key conflicts. For example, results of 0.5 and 0.8 by one learner for one
    // atom become a single row with 0.8.
    const bool migrated = transaction([&] {
        return execute("DELETE FROM best_ranks") &&
               execute(
                   "INSERT INTO best_ranks (user_id, atom_id, completed_rank) "
                   "SELECT user_id, atom_id, MAX(completed_rank) FROM results "
                   "WHERE user_id IS NOT NULL GROUP BY user_id, atom_id") &&
               execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    });
    if (!migrated) {
        error = "cannot bring the tables up to date";
    }
    return migrated;
}

std::optional<std::vector<Database::Row>> Database::query(const std::string& sql,
                                                          const std::vector<Value>& params) {
    // The mutex is recursive because `transaction` already holds it when its statements arrive
    // here.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!writer_) {
        return std::nullopt;
    }
    return runStatement(*writer_, sql, params);
}

// Hands over an idle reader or opens a new one. The caller owns it until it puts it back, so no
// two threads use it at once, which SQLITE_OPEN_NOMUTEX requires. The pool grows to the highest
// number of simultaneous reads.
std::unique_ptr<Database::Connection> Database::takeReader() {
    {
        std::lock_guard<std::mutex> lock(readersMutex_);
        if (!readers_.empty()) {
            auto reader = std::move(readers_.back());
            readers_.pop_back();
            return reader;
        }
    }
    auto reader = std::make_unique<Connection>();
    // There is no SQLITE_OPEN_CREATE, so a missing file is an error here and not a new empty
    // database.
    if (sqlite3_open_v2(path_.c_str(), &reader->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        engine::logf("database: cannot open a reading connection");
        return nullptr;
    }
    sqlite3_busy_timeout(reader->db, 5000);
    sqlite3_exec(reader->db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    return reader;
}

std::optional<std::vector<Database::Row>> Database::read(const std::string& sql,
                                                         const std::vector<Value>& params) {
    // A database in memory exists only on the writing connection.
    if (!writer_ || path_.empty() || path_ == ":memory:" || path_.rfind("file:", 0) == 0) {
        return query(sql, params);
    }
    std::unique_ptr<Connection> reader = takeReader();
    // Without a reader the statement waits its turn on the writer instead of failing.
    if (!reader) {
        return query(sql, params);
    }
    auto rows = runStatement(*reader, sql, params);
    // The lock covers only the return to the pool, not the statement, so reads run side by side. A
    // reader whose statement failed goes back as well, since `runStatement` has reset it.
    std::lock_guard<std::mutex> lock(readersMutex_);
    readers_.push_back(std::move(reader));
    return rows;
}

bool Database::execute(const std::string& sql, const std::vector<Value>& params) {
    return query(sql, params).has_value();
}

// Concerns the writer's latest insert, whichever thread made it. To be sure of getting its own id,
// a caller inserts and asks within one `transaction`.
int64_t Database::lastInsertId() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return writer_ ? sqlite3_last_insert_rowid(writer_->db) : 0;
}

int64_t Database::unixNow() {
    return static_cast<int64_t>(std::time(nullptr));
}

Database::Value Database::optionalId(std::optional<int64_t> id) {
    if (id) {
        return *id;
    }
    return nullptr;
}

// Only a stored integer counts: NULL, text and a REAL such as 2.0 give the fallback.
int64_t Database::asInt(const Value& value, int64_t fallback) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return *integer;
    }
    return fallback;
}

// Integers are accepted too, as SQLite may return a whole number as an integer: 3 becomes 3.0.
double Database::asDouble(const Value& value, double fallback) {
    if (const auto* real = std::get_if<double>(&value)) {
        return *real;
    }
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return static_cast<double>(*integer);
    }
    return fallback;
}

// NULL and numbers give "", with no conversion to text.
std::string Database::asText(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return "";
}

}  // namespace server
