// Parsing a 5 MB course document into records, against a plain rapidjson DOM parse of the
// same bytes.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "CourseDocument.h"
#include "api/ApiManager.h"
#include "api/JsonRead.h"

namespace {

// Built on the first call and kept. Both benchmarks fetch it before their loops, so generating the
// text is not timed.
const std::string& document5mb() {
    static const std::string text = makeCourseDocumentOfSize(5 * 1024 * 1024);
    return text;
}

void course_parse_5mb_ours(benchmark::State& state) {
    const std::string& text = document5mb();
    for (auto _ : state) {
        // Declared inside the loop, so every iteration also pays for allocating and freeing the
        // DOM, as in the baseline.
        rapidjson::Document document;
        if (!api_json::parseDocument(text, document)) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("document does not parse");
            return;
        }
        auto course = ApiManager::parseCourseInfo(document["blocks"], "a1");
        auto config = ApiManager::parseTeacherConfig(document["config"]);
        auto user = ApiManager::parseTeacherUserInfo(document["user"]);
        // Keeps the compiler from dropping record building whose results are otherwise unused.
        benchmark::DoNotOptimize(course);
        benchmark::DoNotOptimize(config);
        benchmark::DoNotOptimize(user);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Stops at the DOM, so the gap to the other benchmark is the cost of building the records and
// whatever parseDocument adds to a bare Parse.
void course_parse_5mb_baseline(benchmark::State& state) {
    const std::string& text = document5mb();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Compared by the CPU time of the bench's thread, the median of 9 runs, which holds under
// other processes' load.
BENCHMARK(course_parse_5mb_ours)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(course_parse_5mb_baseline)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
