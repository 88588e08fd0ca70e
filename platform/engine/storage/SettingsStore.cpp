/*
 * Serves settings from a map in memory and writes changes to an SQLite file only on flush. A
 * setter updates both the map that reads use and a staged map; flush commits the staged pairs,
 * together with a pending wipe, and forgets them only on success. An open batch turns flushes into
 * a request that the outermost endBatch carries out.
 */
#include "engine/storage/SettingsStore.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingValue.h"
#include "engine/storage/SqliteSettingsDatabase.h"

namespace engine {

namespace {

constexpr const char* kFileName = "settings.sqlite";

SettingsStore* instance = nullptr;

}  // namespace

struct SettingsStore::Impl {
    std::string path;
    SqliteSettingsDatabase database;
    SettingMap values;  // what reads see
    SettingMap staged;  // set since the last successful flush
    // Stays set until a commit succeeds, so a failed wipe is tried again by the next flush.
    bool wipeStaged = false;
    int batchDepth = 0;
    bool flushAsked = false;  // in the open batch

    // Opens the file when it is not open yet; a store that opens late (after a failure) adds
    // the stored pairs under what was set in memory meanwhile, unless a wipe came between.
    bool ensureOpen() {
        if (database.isOpen()) {
            return true;
        }
        if (!database.open(path)) {
            return false;
        }
        // After a wipe the file still holds the old pairs until the commit; loading them would
        // bring them back to reads.
        if (!wipeStaged) {
            database.loadInto(values);
        }
        return true;
    }

    const SettingValue* find(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }

    void set(const std::string& key, SettingValue value) {
        // Copies first, because the next line moves from value.
        staged.insert_or_assign(key, value);
        values.insert_or_assign(key, std::move(value));
    }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {
    impl_->path = FileSystem::getInstance().getWritablePath() + kFileName;
    // A failed open is tolerated: reads and setters work from memory, and a flush with something
    // to write tries to open again.
    impl_->ensureOpen();
}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::getInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (instance == nullptr) {
        instance = new SettingsStore();
    }
    return *instance;
}

// Does not flush, so staged values are lost with the instance; the next getInstance reads the file
// anew.
void SettingsStore::destroyInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    delete instance;
    instance = nullptr;
}

bool SettingsStore::getBool(const std::string& key, bool defaultValue) const {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto* value = impl_->find(key);
    // The default covers both a missing key and a value that does not convert.
    return value == nullptr ? defaultValue : settingAsBool(*value).value_or(defaultValue);
}

int SettingsStore::getInt(const std::string& key, int defaultValue) const {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto* value = impl_->find(key);
    return value == nullptr ? defaultValue : settingAsInt(*value).value_or(defaultValue);
}

float SettingsStore::getFloat(const std::string& key, float defaultValue) const {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto* value = impl_->find(key);
    return value == nullptr ? defaultValue : settingAsFloat(*value).value_or(defaultValue);
}

std::string SettingsStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto* value = impl_->find(key);
    return value == nullptr ? defaultValue : settingAsString(*value);
}

void SettingsStore::setBool(const std::string& key, bool value) {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->set(key, int64_t{value ? 1 : 0});
}

void SettingsStore::setInt(const std::string& key, int value) {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->set(key, int64_t{value});
}

void SettingsStore::setFloat(const std::string& key, float value) {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->set(key, double{value});
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->set(key, value);
}

bool SettingsStore::flush() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (impl_->batchDepth > 0) {
        impl_->flushAsked = true;
        // True here means deferred, not written; the outcome of the commit comes from endBatch.
        return true;
    }
    if (impl_->staged.empty() && !impl_->wipeStaged) {
        return true;
    }
    if (!impl_->ensureOpen() || !impl_->database.commit(impl_->staged, impl_->wipeStaged)) {
        // The staged pairs are kept, so a later flush retries them.
        return false;
    }
    impl_->staged.clear();
    impl_->wipeStaged = false;
    return true;
}

void SettingsStore::wipe() {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->values.clear();
    impl_->staged.clear();
    impl_->wipeStaged = true;
    // Inside a batch this only records the request, yet reads already find nothing.
    flush();
}

void SettingsStore::beginBatch() {
    ENGINE_ASSERT_MAIN_THREAD();
    ++impl_->batchDepth;
}

bool SettingsStore::endBatch() {
    ENGINE_ASSERT_MAIN_THREAD();
    // The order of the tests matters: a call without an open batch stops before the decrement,
    // which would take the depth below zero. With two nested batches the first end goes from 2 to
    // 1 and returns, and the second reaches 0 and flushes if asked.
    if (impl_->batchDepth == 0 || --impl_->batchDepth > 0 || !impl_->flushAsked) {
        return true;
    }
    impl_->flushAsked = false;
    return flush();
}

bool SettingsStore::hasKey(const std::string& key) const {
    ENGINE_ASSERT_MAIN_THREAD();
    return impl_->find(key) != nullptr;
}

}  // namespace engine
