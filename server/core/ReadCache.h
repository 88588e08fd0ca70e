#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

namespace server {

// Values read from the database, kept a short while so that the reads every request makes
// (its session, its learner's best ranks) skip the database. The store that owns the cache
// updates or drops entries as it writes; the lifetime bounds how long a change made outside
// this process goes unseen. Any thread.
template <typename Key, typename Value>
class ReadCache {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReadCache(Clock::duration lifetime, size_t capacity = 10000)
        : lifetime_(lifetime), capacity_(capacity) {}

    // The value of `key`; loaded through `load` (returning std::optional<Value>) when missing or
    // old. Loading holds the cache's lock, so an `update` racing with it is either seen by the
    // load or applied after it. A value `load` does not find is not kept.
    template <typename Load>
    std::optional<Value> get(const Key& key, Load&& load) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = Clock::now();
        const auto it = entries_.find(key);
        if (it != entries_.end() && now - it->second.loaded < lifetime_) {
            return it->second.value;
        }
        std::optional<Value> loaded = load();
        if (!loaded) {
            if (it != entries_.end()) {
                entries_.erase(it);
            }
            return std::nullopt;
        }
        if (entries_.size() >= capacity_) {
            entries_.clear();
        }
        entries_[key] = Entry{*loaded, now};
        return loaded;
    }

    // Changes the value of `key` in place when it is kept.
    template <typename Change>
    void update(const Key& key, Change&& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(key);
        if (it != entries_.end()) {
            change(it->second.value);
        }
    }

    void erase(const Key& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(key);
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

private:
    struct Entry {
        Value value;
        Clock::time_point loaded;
    };

    Clock::duration lifetime_;
    size_t capacity_;
    std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

}  // namespace server
