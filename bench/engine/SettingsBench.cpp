// The settings store against the usual way engines keep key-value settings: one flat file,
// rewritten whole at every flush and parsed whole at start.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "support/TempDir.h"

namespace {

// All four benchmarks use this count, and the two set_flush ones also flush this many times per
// iteration. The 10k in their names repeats the value, so change both together.
constexpr int kKeys = 10000;

struct Pairs {
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

// The lambda fills the static on the first call, and later calls return the same object. The
// benchmarks call this before their timing loops, so building the strings is not measured.
const Pairs& pairs() {
    static const Pairs all = [] {
        Pairs made;
        for (int i = 0; i < kKeys; ++i) {
            // The trailing index keeps each key unique although the course number repeats every
            // seven keys: i = 10 gives "course_3_started_lesson_id_10" with the value
            // "value-79190".
            made.keys.push_back("course_" + std::to_string(i % 7) + "_started_lesson_id_" +
                                std::to_string(i));
            made.values.push_back("value-" + std::to_string(i * 7919));
        }
        return made;
    }();
    return all;
}

// The baseline's file: "key\tvalue\n" lines.
class FlatSettingsFile {
public:
    explicit FlatSettingsFile(std::string path) : path_(std::move(path)) {}

    // Changes memory only; flush() writes it out. Keys must hold no tab or newline and values no
    // newline, because flush() writes them unescaped and load() splits on them.
    void set(const std::string& key, const std::string& value) { values_[key] = value; }

    // Writes every pair held, not just those changed since the last flush, so the cost of one call
    // grows with the size of the map.
    bool flush() const {
        std::string text;
        for (const auto& [key, value] : values_) {
            text += key;
            text += '\t';
            text += value;
            text += '\n';
        }
        FILE* file = std::fopen(path_.c_str(), "w");
        if (file == nullptr) {
            return false;
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose comes first in the expression so that the file is closed even after a short
        // write. It also pushes out buffered data, so its failure counts as a failed flush.
        return std::fclose(file) == 0 && written;
    }

    // Returns false only when the file cannot be opened, and then leaves the current values as
    // they were. Otherwise the file's content replaces them.
    bool load() {
        FILE* file = std::fopen(path_.c_str(), "r");
        if (file == nullptr) {
            return false;
        }
        std::string text;
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        std::fclose(file);
        values_.clear();
        size_t start = 0;
        while (start < text.size()) {
            const size_t tab = text.find('\t', start);
            const size_t end = text.find('\n', start);
            // A line without its own tab, or without a final newline, ends the parse; the pairs
            // read before it stay. A tab beyond the newline belongs to a later line.
            if (tab == std::string::npos || end == std::string::npos || tab > end) {
                break;
            }
            // For "a\tbc\n" at start 0, tab is 1 and end is 4, so the key is one character from 0,
            // the value two characters from 2, and the next line starts at 5.
            values_.emplace(text.substr(start, tab - start), text.substr(tab + 1, end - tab - 1));
            start = end + 1;
        }
        return true;
    }

    // A missing key reads as an empty string, the same as a key stored with an empty value.
    std::string get(const std::string& key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? "" : it->second;
    }

private:
    std::string path_;
    std::unordered_map<std::string, std::string> values_;
};

void settings_set_flush_10k_ours(benchmark::State& state) {
    engine::setMainThread();
    const auto& all = pairs();
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir dir;
        // The writable path is set before getInstance(), so the store is first asked for with this
        // iteration's own directory in place.
        engine::FileSystem::getInstance().setWritablePath(dir.path());
        auto& store = engine::SettingsStore::getInstance();
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i) {
            store.setString(all.keys[i], all.values[i]);
            if (!store.flush()) {
                state.SkipWithError("flush failed");
            }
        }
        state.PauseTiming();
        // Destroyed while the directory still exists, and with the clock paused, so no store is
        // carried into the next iteration's directory.
        engine::SettingsStore::destroyInstance();
        state.ResumeTiming();
    }
}

void settings_set_flush_10k_baseline(benchmark::State& state) {
    const auto& all = pairs();
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir dir;
        FlatSettingsFile file(dir.file("settings.txt"));
        state.ResumeTiming();
        // The n-th flush writes n lines, so one iteration writes 1 + 2 + ... + 10000 = 50,005,000
        // lines.
        for (int i = 0; i < kKeys; ++i) {
            file.set(all.keys[i], all.values[i]);
            if (!file.flush()) {
                state.SkipWithError("flush failed");
            }
        }
    }
}

void settings_cold_load_10k_ours(benchmark::State& state) {
    engine::setMainThread();
    const auto& all = pairs();
    testing_support::TempDir dir;
    engine::FileSystem::getInstance().setWritablePath(dir.path());
    {
        auto& store = engine::SettingsStore::getInstance();
        for (int i = 0; i < kKeys; ++i) {
            store.setString(all.keys[i], all.values[i]);
        }
        store.flush();
        // Drops the instance that still holds the pairs in memory, so the first timed
        // getInstance() cannot be served by it.
        engine::SettingsStore::destroyInstance();
    }
    size_t bytes = 0;
    for (auto _ : state) {
        // Getting the store and reading every key are timed together, so loading work counts
        // whether it happens at creation or at a read.
        auto& store = engine::SettingsStore::getInstance();
        for (int i = 0; i < kKeys; ++i) {
            bytes += store.getString(all.keys[i]).size();
        }
        state.PauseTiming();
        engine::SettingsStore::destroyInstance();
        state.ResumeTiming();
    }
    // Using the sum keeps the compiler from dropping the reads as unused.
    benchmark::DoNotOptimize(bytes);
}

void settings_cold_load_10k_baseline(benchmark::State& state) {
    const auto& all = pairs();
    testing_support::TempDir dir;
    {
        FlatSettingsFile file(dir.file("settings.txt"));
        for (int i = 0; i < kKeys; ++i) {
            file.set(all.keys[i], all.values[i]);
        }
        file.flush();
    }
    size_t bytes = 0;
    for (auto _ : state) {
        // A new object each iteration starts with an empty map, so load() parses the whole file
        // every time.
        FlatSettingsFile file(dir.file("settings.txt"));
        file.load();
        for (int i = 0; i < kKeys; ++i) {
            bytes += file.get(all.keys[i]).size();
        }
    }
    benchmark::DoNotOptimize(bytes);
}

}  // namespace

// Wall-clock time includes waiting on the disk, which the thread's CPU time would leave out.
BENCHMARK(settings_set_flush_10k_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(settings_set_flush_10k_baseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// Measured by the CPU time of the bench's thread (the load runs there, from a file in the page
// cache), the median of 9 runs: other processes' load moved the wall-clock ratio by a third.
BENCHMARK(settings_cold_load_10k_ours)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(settings_cold_load_10k_baseline)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
