// The download queue against one plain libcurl transfer of the same file over loopback, for an
// 8 MB and a 64 MB file (download_8mb_*, download_64mb_*), and what a stop and resume costs in
// bytes.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FakeMediaServer.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "media/HttpRequestProgress.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

constexpr size_t kMegabyte = 1024u * 1024u;
// server() adds files for these sizes only, and the registration below makes a pair of benchmarks
// for each. A size asked for elsewhere, such as kSize, must be listed here.
constexpr size_t kSizesMb[] = {8, 64};
constexpr size_t kSize = 64u * kMegabyte;  // of the resumed download

// The file of `megabytes` MB as served.
std::string filePath(size_t megabytes) {
    // For 8 this gives "/8mb.bin". The server registers its files and the downloads ask for them
    // through this one function, so the two paths agree.
    std::string path = "/";
    path += std::to_string(megabytes);
    return path += "mb.bin";
}

// One server is shared by all the benchmarks, and its files are made on the first call. Callers
// reach it before their timing loops, which keeps generating 72 MB of content out of the results.
FakeMediaServer& server() {
    static FakeMediaServer instance;
    static const bool ready = [] {
        for (const size_t megabytes : kSizesMb) {
            std::vector<char> body(megabytes * kMegabyte);
            for (size_t i = 0; i < body.size(); ++i) {
                // The multiplication binds before the shift, and the cast keeps bits 24 to 31 of
                // the product: index 0 gives 0x00, index 1 gives 0x9E, index 2 gives 0x3C. The
                // content is the same on every run.
                body[i] = static_cast<char>(i * 2654435761u >> 24);
            }
            instance.addFile(filePath(megabytes), std::move(body));
        }
        return true;
    }();
    (void)ready;
    return instance;
}

// Sends one download of the file of `megabytes` MB through the queue and runs the main thread
// until it is in place.
void downloadThroughQueue(size_t megabytes, const std::string& file, int& progressTasks,
                          const std::function<void(float)>& onProgress = {}) {
    bool done = false;
    HttpRequestProgress::RequestParams params;
    params.url = server().url(filePath(megabytes));
    params.file = file;
    params.progressCallback = [&](float fraction) {
        ++progressTasks;
        if (onProgress) {
            onProgress(fraction);
        }
    };
    params.completedCallback = [&] { done = true; };
    HttpRequestProgress::getInstance()->sendRequest(params);
    // A plain download waits for its completion callback. One with onProgress may be stopped from
    // inside that callback and never complete, so for it an idle queue also ends the wait.
    testing_support::runMainThreadUntil(
        [&] { return done || (!HttpRequestProgress::isRunning() && onProgress); },
        std::chrono::minutes(2));
}

void downloadOurs(benchmark::State& state, size_t megabytes) {
    engine::setMainThread();
    engine::setLogToStderr(false);
    server();
    int progressTasks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh directory each iteration means no finished or partial file from the previous one
        // can shorten the download.
        testing_support::TempDir dir;
        engine::FileSystem::getInstance().setWritablePath(dir.path());
        state.ResumeTiming();
        downloadThroughQueue(megabytes, "big.bin", progressTasks);
        state.PauseTiming();
        // The queue is destroyed with the clock paused and before its directory goes out of scope.
        HttpRequestProgress::destroyInstance();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabytes * kMegabyte));
    // Averages the callback count over iterations and then over size: 48 calls in 3 iterations of
    // 8 MB give 48 / 3 / 8 = 2.
    state.counters["progress_tasks_per_MB"] = static_cast<double>(progressTasks) /
                                              static_cast<double>(state.iterations()) /
                                              static_cast<double>(megabytes);
}

// libcurl takes any return value other than the number of bytes it passed as a write error and
// aborts the transfer. fwrite counts items, hence the multiplication by size.
size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void downloadBaseline(benchmark::State& state, size_t megabytes) {
    const std::string url = server().url(filePath(megabytes));
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir dir;
        state.ResumeTiming();
        FILE* file = std::fopen(dir.file("big.bin").c_str(), "wb");
        // A new handle each iteration has no open connection to reuse, so connecting is part of
        // the measured time.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // Closed only after the handle that writes to it is gone, and inside the timed part, so
        // flushing stdio's buffer is counted.
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabytes * kMegabyte));
}

// Stops a download halfway, resumes it, and reports how many more bytes the server sent than
// the part that was missing (goal: at most 64 KiB).
void download_resume_extra_bytes(benchmark::State& state) {
    engine::setMainThread();
    engine::setLogToStderr(false);
    server();
    double extra = 0;
    for (auto _ : state) {
        testing_support::TempDir dir;
        engine::FileSystem::getInstance().setWritablePath(dir.path());
        int progressTasks = 0;
        downloadThroughQueue(kSize / kMegabyte, "big.bin", progressTasks, [](float fraction) {
            // Progress arrives in steps, so the stop comes at the first report at or past half,
            // not at exactly 32 MB. The size actually kept is therefore read from disk below.
            if (fraction >= 0.5f) {
                HttpRequestProgress::stopAllDownloads();
            }
        });
        uint64_t partialSize = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(dir.path() + "unfinishedCache")) {
            // The entry named "queue" is not downloaded content. The loop expects one other file,
            // the partial download; with none, partialSize stays 0 and the whole file counts as
            // missing.
            if (entry.path().filename() != "queue") {
                partialSize = entry.file_size();
            }
        }
        // Read after the stop, so that the difference below leaves out what was sent for the first
        // part.
        const uint64_t sentBefore = server().bodyBytesSent();
        HttpRequestProgress::getInstance()->resumeDownload();
        testing_support::runMainThreadUntil([] { return HttpRequestProgress::activeCount() == 0; },
                                            std::chrono::minutes(2));
        // With 33 MB on disk, 31 MB are missing; if the server then sends 31 MB and 16 KiB, the
        // result is 16384. Both sides become double before the subtraction, so a negative result
        // cannot wrap. Each iteration overwrites the value, and the counter shows the last.
        extra = static_cast<double>(server().bodyBytesSent() - sentBefore) -
                static_cast<double>(kSize - partialSize);
        HttpRequestProgress::destroyInstance();
    }
    state.counters["extra_bytes_after_resume"] = extra;
}

}  // namespace

// The initializer runs before main, so these benchmarks are already registered when main runs
// them. Its value is unused; it exists for the side effect. Size 8 yields "download_8mb_ours" and
// "download_8mb_baseline", with megabytes passed on as the function's second argument.
[[maybe_unused]] const bool registered = [] {
    for (const size_t megabytes : kSizesMb) {
        std::string name = "download_";
        name += std::to_string(megabytes);
        benchmark::RegisterBenchmark((name + "mb_ours").c_str(), downloadOurs, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2);
        benchmark::RegisterBenchmark((name + "mb_baseline").c_str(), downloadBaseline, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2);
    }
    return true;
}();

// The result to read here is the byte counter; the time covers both halves of the download and the
// setup around them.
BENCHMARK(download_resume_extra_bytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
