// isAvailableLessonID and getProgressLessonID over a held course of 50 themes × 40 lessons;
// the time per iteration is the time of one query.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "CourseDocument.h"
#include "api/ApiManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "progress/LessonHelper.h"

namespace {

constexpr int kThemes = 50;
// Also the divisor that turns a lesson id into its theme index, so the document and the queries
// must share it.
constexpr int kLessonsPerTheme = 40;

// Holds the course "bench" in the API client, with the first half of it finished.
class HeldCourse {
public:
    // The writable path is changed before the singletons are dropped, so the instances created
    // afterwards start with the temporary folder already in place.
    HeldCourse() {
        engine::setLogToStderr(false);
        // The process id keeps two runs at the same time from sharing, and later deleting, one
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zintra-bench-availability-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "current_user_data_cache");
        engine::FileSystem::getInstance().setWritablePath(folder_.string() + "/");
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
        ApiManager::destroyInstance();
        auto* api = ApiManager::getInstance();
        const std::string document = makeCourseDocument(kThemes, kLessonsPerTheme);
        api->saveCourseData(document, "bench");
        // The callbacks are empty and nothing waits for them: the queries rely on the course being
        // held once this call returns. The "themes" counter shows whether it was.
        api->requestCourse(
            "bench", [] {}, [] {}, false);
        // 50 * 40 / 2 = 1000, so ids 1 to 1000 are finished: themes 0 to 24 completely, and
        // nothing from theme 25 on, which starts at id 1001.
        for (int id = 1; id <= kThemes * kLessonsPerTheme / 2; ++id) {
            engine::SettingsStore::getInstance().setBool(
                "bench_finished_lesson_id_" + std::to_string(id), true);
            engine::SettingsStore::getInstance().setInt(
                "bench_knowledge_index_for_lesson_id_" + std::to_string(id), 3);
        }
        engine::SettingsStore::getInstance().flush();
    }
    ~HeldCourse() {
        engine::HttpClient::destroyInstance();
        ApiManager::destroyInstance();
        engine::SettingsStore::destroyInstance();
        engine::FileSystem::getInstance().setWritablePath("");
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // process inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        engine::setLogToStderr(true);
    }
    int themes() const {
        return static_cast<int>(ApiManager::getInstance()->getCourseInfo("bench").blocks.size());
    }

private:
    std::filesystem::path folder_;
};

// One query per iteration, walking every lesson of the course in turn.
template <typename Query>
void runQueries(benchmark::State& state, Query query) {
    // Built before the timed loop, so its cost stays out of the result. The library may call a
    // benchmark more than once, and each call then sets up the course again.
    HeldCourse course;
    const int lessons = kThemes * kLessonsPerTheme;
    int id = 0;
    for (auto _ : state) {
        // Ids run from 1 to 2000 and wrap, as 2000 % 2000 + 1 = 1. The theme index follows from
        // the id: 40 gives 39 / 40 = 0, 41 gives 1, and 2000 gives 49.
        id = id % lessons + 1;
        benchmark::DoNotOptimize(query((id - 1) / kLessonsPerTheme, id));
    }
    state.counters["themes"] = course.themes();
}

void availability_queries_isAvailableLessonID(benchmark::State& state) {
    runQueries(state, [](int theme, int id) {
        return LessonHelper::isAvailableLessonID("bench", theme, id);
    });
}

void availability_queries_getProgressLessonID(benchmark::State& state) {
    runQueries(state, [](int, int id) { return LessonHelper::getProgressLessonID("bench", id); });
}

}  // namespace

BENCHMARK(availability_queries_isAvailableLessonID)->Unit(benchmark::kNanosecond);
BENCHMARK(availability_queries_getProgressLessonID)->Unit(benchmark::kNanosecond);
