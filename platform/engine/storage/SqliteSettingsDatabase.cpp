#include "engine/storage/SqliteSettingsDatabase.h"

#include <sqlite3.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ReadBack.h"

namespace engine {

namespace {

// Only another process holding the file makes SQLite wait; the store then works in memory.
constexpr int kBusyTimeoutMs = 1000;

bool bindValue(sqlite3_stmt* statement, int index, const SettingValue& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return sqlite3_bind_int64(statement, index, *integer) == SQLITE_OK;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        if (std::isnan(*real)) {
            // SQLite stores NaN as NULL; as text it reads back as NaN.
            return sqlite3_bind_text(statement, index, "nan", 3, SQLITE_STATIC) == SQLITE_OK;
        }
        return sqlite3_bind_double(statement, index, *real) == SQLITE_OK;
    }
    const auto& text = std::get<std::string>(value);
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_STATIC) == SQLITE_OK;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes == nullptr ? std::string() : std::string(bytes, static_cast<size_t>(size));
}

}  // namespace

SqliteSettingsDatabase::~SqliteSettingsDatabase() {
    close();
}

bool SqliteSettingsDatabase::open(const std::string& path) {
    switch (openOnce(path)) {
        case Opened::Ready:
            return true;
        case Opened::Damaged:
            return replaceDamagedFile();
        case Opened::Failed:
            break;
    }
    return false;
}

SqliteSettingsDatabase::Opened SqliteSettingsDatabase::openOnce(const std::string& path) {
    close();
    path_ = path;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        logError("cannot open");
        close();
        return Opened::Failed;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const bool ready =
        // A flush per change makes many commits of one or two small pages, and each written
        // page is also synced at the next checkpoint: 1 KiB pages (for new files) write a
        // quarter of the bytes of the 4 KiB default; checkpointing every 4000 pages (4 MiB of
        // log) halves the syncs.
        execute("PRAGMA page_size=1024") && execute("PRAGMA locking_mode=EXCLUSIVE") &&
        execute("PRAGMA journal_mode=WAL") && execute("PRAGMA synchronous=NORMAL") &&
        execute("PRAGMA wal_autocheckpoint=4000") &&
        execute(
            "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) "
            "WITHOUT ROWID") &&
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", -1,
                           &upsert_, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr) == SQLITE_OK;
    if (ready) {
        return Opened::Ready;
    }
    if (lastErrorIsDamage()) {
        return Opened::Damaged;
    }
    logError("cannot open");
    close();
    return Opened::Failed;
}

bool SqliteSettingsDatabase::lastErrorIsDamage() const {
    const int code = db_ != nullptr ? sqlite3_errcode(db_) & 0xff : SQLITE_OK;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

bool SqliteSettingsDatabase::replaceDamagedFile() {
    const std::string reason =
        "SettingsStore: " + std::string(sqlite3_errmsg(db_)) + "; an empty store takes its place";
    const std::string path = path_;
    close();
    auto& files = FileSystem::getInstance();
    const std::string log = path + "-wal";
    if (files.isFileExist(log)) {
        files.renameFile(log, path + kSetAsideSuffix + "-wal");
    }
    setAsideFile(path, reason);
    return openOnce(path) == Opened::Ready;
}

bool SqliteSettingsDatabase::loadInto(SettingMap& into) {
    // The whole table is read once: mapping the file for the scan spares a read call per
    // page. The map is dropped right after, so later I/O errors stay errors (a fault on a
    // mapped page would be a signal).
    execute("PRAGMA mmap_size=268435456");
    SettingMap stored;
    const bool loaded = scanInto(stored);
    execute("PRAGMA mmap_size=0");
    if (!loaded && lastErrorIsDamage()) {
        return replaceDamagedFile();
    }
    // Taken only whole: a scan that failed half-way may have read damaged pages.
    if (loaded) {
        for (auto& [key, value] : stored) {
            into.try_emplace(key, std::move(value));
        }
    }
    return loaded;
}

bool SqliteSettingsDatabase::scanInto(SettingMap& into) {
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM settings", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        // One allocation of the buckets instead of a rehash at every doubling.
        into.reserve(into.size() + static_cast<size_t>(sqlite3_column_int64(count, 0)));
    }
    sqlite3_finalize(count);
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &select, nullptr) !=
        SQLITE_OK) {
        logError("cannot read");
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key = columnText(select, 0);
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
                into.try_emplace(std::move(key), int64_t{sqlite3_column_int64(select, 1)});
                break;
            case SQLITE_FLOAT:
                into.try_emplace(std::move(key), sqlite3_column_double(select, 1));
                break;
            case SQLITE_NULL:
                break;
            default:
                into.try_emplace(std::move(key), columnText(select, 1));
                break;
        }
    }
    sqlite3_finalize(select);
    if (step != SQLITE_DONE) {
        logError("cannot read");
        return false;
    }
    return true;
}

bool SqliteSettingsDatabase::commit(const SettingMap& changes, bool wipeFirst) {
    if (!run(begin_)) {
        logError("flush failed");
        return false;
    }
    bool ok = !wipeFirst || execute("DELETE FROM settings");
    for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
        ok = sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()),
                               SQLITE_STATIC) == SQLITE_OK &&
             bindValue(upsert_, 2, it->second) && sqlite3_step(upsert_) == SQLITE_DONE;
        sqlite3_reset(upsert_);
    }
    sqlite3_clear_bindings(upsert_);
    if (ok && run(commit_)) {
        return true;
    }
    logError("flush failed");
    execute("ROLLBACK");
    return false;
}

bool SqliteSettingsDatabase::execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteSettingsDatabase::run(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

void SqliteSettingsDatabase::logError(const std::string& what) const {
    const char* reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    log("SettingsStore: " + what + " " + path_ + ": " + reason);
}

void SqliteSettingsDatabase::close() {
    for (sqlite3_stmt** statement : {&upsert_, &begin_, &commit_}) {
        sqlite3_finalize(*statement);  // null is fine
        *statement = nullptr;
    }
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

}  // namespace engine
