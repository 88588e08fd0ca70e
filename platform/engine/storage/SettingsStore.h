#pragma once

#include <memory>
#include <string>

namespace engine {

// The engine's persistent key-value settings.
//
// Values live in memory; `set…` stages a change and `flush` commits every staged change in one
// SQLite transaction (WAL journal) in the file "settings.sqlite" under the writable path. A
// value that was flushed survives a killed process; a value that was set but not flushed may
// not. Reads always see the latest `set…`, flushed or not. Main thread only.
//
// A value read under another type than it was set with converts where the meaning is plain
// (an int as bool is "non-zero", the text "12" as int is 12); otherwise the default applies.
// When the file cannot be opened the store keeps working in memory; `flush` then reports
// failure and tries to open the file again next time.
class SettingsStore {
public:
    // Opens the store under the current writable path on first use.
    static SettingsStore& getInstance();
    // Closes the instance (flushing nothing); the next getInstance() reopens it under the
    // writable path then in force. For tests and shutdown.
    static void destroyInstance();

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    // Commits every staged change. Returns false (and logs) when storage failed; the staged
    // changes are then kept for the next flush.
    bool flush();

    // Removes every key, in memory and in storage (committed at once, or at the end of the
    // open batch).
    void wipe();

    // While a batch is open, `flush` only notes that it was asked for; closing the outermost
    // batch commits once, so that several changes that belong together (the last item of a
    // graded run with its results) are stored all or none, whatever moment a kill hits.
    // Batches nest; `endBatch` without an open batch does nothing. `SettingsBatch` opens one
    // for a scope.
    void beginBatch();
    // False when the commit of the outermost batch failed.
    bool endBatch();

    bool hasKey(const std::string& key) const;

private:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
