// screen_steady_ours/<entry>: a steady frame drawn in full for every screen, popup, training
// card kind and lesson-card state the screen atlas reaches (phone, 1080 × 1920), against
// screen_steady_baseline, one full-screen copy of the same pixels. Both are measured inside the
// app's own process by `zintra --atlas DIR --device phone --frame-costs`, at each picture,
// one right after the other, by the CPU time of the main thread: the least of 5 medians of 9
// (FrameCostMeter). Each entry's row is its frame; its counter `x_copy` is the ratio to the copy
// measured at the same moment; the baseline row is the median of those copies.
#include "ScreenSteadyBench.h"

#include <benchmark/benchmark.h>
#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct EntryCost {
    std::string name;
    double frameMs;
    double copyMs;
};

// Whether the run's filter (an extended regular expression, "-" before it excludes) selects
// `name`, as the benchmark library matches it.
bool selected(const std::string& name) {
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all") {
        return true;
    }
    const bool negative = filter.front() == '-';
    if (negative) {
        filter.erase(0, 1);
    }
    regex_t pattern;
    if (regcomp(&pattern, filter.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
        return false;
    }
    const bool matches = regexec(&pattern, name.c_str(), 0, nullptr, 0) == 0;
    regfree(&pattern);
    return matches != negative;
}

// The atlas's frame costs of the phone; empty when the walk failed.
std::vector<EntryCost> walkTheAtlas() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zintra-bench-atlas-" + std::to_string(getpid()));
    const std::string command = std::string("'") + ZINTRA_APP + "' --atlas '" + folder.string() +
                                "' --device phone --frame-costs >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::vector<EntryCost> costs;
    std::ifstream list(folder / "phone" / "frame-costs.tsv");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        EntryCost cost;
        if (std::getline(fields, cost.name, '\t') && fields >> cost.frameMs >> cost.copyMs) {
            costs.push_back(cost);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (status != 0) {
        costs.clear();
    }
    return costs;
}

void reportOnce(benchmark::State& state, double milliseconds) {
    for (auto _ : state) {
        state.SetIterationTime(milliseconds / 1000);
    }
}

}  // namespace

void registerScreenSteadyBenchmarks() {
    if (!selected("screen_steady_baseline") && !selected("screen_steady_ours/")) {
        return;
    }
    const std::vector<EntryCost> costs = walkTheAtlas();
    if (costs.empty()) {
        benchmark::RegisterBenchmark("screen_steady_baseline", [](benchmark::State& state) {
            for (auto _ : state) {
                state.SkipWithError("the atlas walk failed");
            }
        })->Iterations(1);
        return;
    }
    std::vector<double> copies;
    for (const EntryCost& cost : costs) {
        copies.push_back(cost.copyMs);
    }
    std::nth_element(copies.begin(), copies.begin() + static_cast<long>(copies.size() / 2),
                     copies.end());
    const double medianCopy = copies[copies.size() / 2];
    benchmark::RegisterBenchmark(
        "screen_steady_baseline",
        [medianCopy](benchmark::State& state) { reportOnce(state, medianCopy); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const EntryCost& cost : costs) {
        benchmark::RegisterBenchmark(("screen_steady_ours/" + cost.name).c_str(),
                                     [cost](benchmark::State& state) {
                                         reportOnce(state, cost.frameMs);
                                         state.counters["x_copy"] = cost.frameMs / cost.copyMs;
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}
