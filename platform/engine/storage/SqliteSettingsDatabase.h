#pragma once

#include <string>

#include "engine/storage/SettingValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The settings file: one SQLite table of key/value pairs in WAL mode with synchronous=NORMAL,
// so that a committed transaction survives a killed process (a power cut may lose the last
// commits but never leaves a torn file). The connection holds the file exclusively while it
// is open (no shared-memory index, no lock calls per commit): one process owns its settings,
// and a second one opening the same file gets "database is locked" and no file. Internal to
// SettingsStore; one thread at a time.
class SqliteSettingsDatabase {
public:
    SqliteSettingsDatabase() = default;
    ~SqliteSettingsDatabase();
    SqliteSettingsDatabase(const SqliteSettingsDatabase&) = delete;
    SqliteSettingsDatabase& operator=(const SqliteSettingsDatabase&) = delete;

    // Opens or creates the file and its table; false (logged, nothing left open) when the
    // file cannot be opened. A file that is not a database or is damaged (random, zero-filled,
    // truncated) is set aside as <path>.unreadable, with its log, and logged once; an empty
    // database takes its place, so that settings are saved again from now on.
    bool open(const std::string& path);
    bool isOpen() const { return db_ != nullptr; }

    // Every stored pair, added to `into` where `into` has no value for the key yet. Damage
    // found while reading sets the file aside as `open` does; nothing is loaded then.
    bool loadInto(SettingMap& into);

    // One transaction: with `wipeFirst` every stored pair is removed first, then each change
    // is written. False (logged, rolled back) on failure.
    bool commit(const SettingMap& changes, bool wipeFirst);

private:
    enum class Opened { Ready, Damaged, Failed };
    Opened openOnce(const std::string& path);
    // Whether the last error says the file is no sound database.
    bool lastErrorIsDamage() const;
    // Closes, sets the file and its log aside, and opens an empty database in its place.
    bool replaceDamagedFile();
    bool scanInto(SettingMap& into);
    bool execute(const char* sql);
    static bool run(sqlite3_stmt* statement);
    void logError(const std::string& what) const;
    void close();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;  // prepared once: a flush per change is the common case
    sqlite3_stmt* commit_ = nullptr;
    std::string path_;
};

}  // namespace engine
