// start_first_frame: `zintra --headless --frames 1 --screenshot` from process start to the
// captured frame (the process's end, right after it saved the frame), against a bare SDL
// program that draws and captures one frame. Peak memory of each program is reported as the
// counter "peak_rss_kb" (measured once more, outside the timing, through a small runner). The
// app runs with an unreachable --server so that the bundled server's start-up is not part of
// the figure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/storage/FileSystem.h"

extern char** environ;

namespace {

// Runs the command to its end; false when it failed.
bool runChild(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command's peak resident memory in kB through the small runner; -1 when it failed.
long peakMemory(const std::vector<std::string>& command) {
    std::string line = PEAK_MEMORY_RUNNER;
    for (const std::string& a : command) {
        line += " '" + a + "'";
    }
    FILE* pipe = popen((line + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    long peak = -1;
    char text[128] = {};
    while (std::fgets(text, sizeof text, pipe)) {
        std::sscanf(text, "peak_rss_kb %ld", &peak);
    }
    return pclose(pipe) == 0 ? peak : -1;
}

std::string tempFile(const char* name) {
    return "/tmp/zintra-bench-" + std::to_string(getpid()) + "-" + name;
}

void measure(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (!runChild(command)) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    state.counters["peak_rss_kb"] = static_cast<double>(peakMemory(command));
}

void start_first_frame_baseline(benchmark::State& state) {
    const std::string shot = tempFile("baseline.png");
    measure(state, {START_BASELINE, shot});
    std::remove(shot.c_str());
}

void start_first_frame_ours(benchmark::State& state) {
    const std::string shot = tempFile("ours.png");
    const std::string data = tempFile("data");
    measure(state, {ZINTRA_APP, "--headless", "--frames", "1", "--screenshot", shot, "--server",
                    "http://127.0.0.1:1", "--data-dir", data});
    std::remove(shot.c_str());
    engine::FileSystem::getInstance().removeDirectory(data + "/");
}

}  // namespace

BENCHMARK(start_first_frame_baseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(start_first_frame_ours)->Unit(benchmark::kMillisecond)->Iterations(10);
