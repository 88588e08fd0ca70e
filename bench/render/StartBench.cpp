// Start-up of `zintra --headless --frames 1 --screenshot`, from process start to the captured
// frame and the process's end, against a bare SDL program that draws and captures one frame:
// - start_first_frame: a learner's first start (a new data folder each run: the start
//   placeholder with its loader). Its server accepts connections and never answers, so the
//   first frame is the placeholder and not, at times, the next screen, and no server start-up
//   is part of the figure;
// - start_again_first_frame: a signed-out learner's later start (a data folder made by one
//   run before the timing: the introduction), the server unreachable;
// - start_with_server: the app with its bundled server, which it starts on a free loopback
//   port, waits for, uses for its first requests and stops at exit; the data folder (with the
//   server's database) made by one run before the timing.
// Peak memory is reported as the counter "peak_rss_kb" (the app plus the server it started)
// and "app_peak_rss_kb", measured once more, outside the timing, through a small runner.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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

struct PeakMemory {
    long all = -1;  // the command and the processes it started
    long own = -1;
};

// The command's peak resident memory in kB through the small runner; -1 when it failed.
PeakMemory peakMemory(const std::vector<std::string>& command) {
    std::string line = PEAK_MEMORY_RUNNER;
    for (const std::string& a : command) {
        line += " '" + a + "'";
    }
    PeakMemory peak;
    FILE* pipe = popen((line + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        return peak;
    }
    char text[128] = {};
    while (std::fgets(text, sizeof text, pipe)) {
        std::sscanf(text, "peak_rss_kb %ld", &peak.all);
        std::sscanf(text, "own_peak_rss_kb %ld", &peak.own);
    }
    return pclose(pipe) == 0 ? peak : PeakMemory{};
}

std::string tempFile(const char* name) {
    return "/tmp/zintra-bench-" + std::to_string(getpid()) + "-" + name;
}

// Runs `command` once a timed iteration; `before`, when set, runs untimed before each.
void measure(benchmark::State& state, const std::vector<std::string>& command,
             const std::function<void()>& before = {}) {
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
        }
        if (!runChild(command)) {
            state.SkipWithError("the program failed");
            return;
        }
    }
    if (before) {
        before();
    }
    const PeakMemory peak = peakMemory(command);
    state.counters["peak_rss_kb"] = static_cast<double>(peak.all);
    state.counters["app_peak_rss_kb"] = static_cast<double>(peak.own);
}

// A loopback port that accepts connections and never answers, while it lives.
class SilentServer {
public:
    SilentServer() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd_, 64) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentServer() { close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = -1;
};

std::vector<std::string> appCommand(const std::string& shot, const std::string& data,
                                    std::vector<std::string> more) {
    std::vector<std::string> command = {ZINTRA_APP,     "--headless", "--frames",   "1",
                                        "--screenshot", shot,         "--data-dir", data};
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

void baseline(benchmark::State& state) {
    const std::string shot = tempFile("baseline.png");
    measure(state, {START_BASELINE, shot});
    std::remove(shot.c_str());
}

void start_first_frame_baseline(benchmark::State& state) {
    baseline(state);
}

void start_first_frame_ours(benchmark::State& state) {
    const SilentServer server;
    if (server.port() <= 0) {
        state.SkipWithError("no loopback port");
        return;
    }
    const std::string shot = tempFile("ours.png");
    const std::string data = tempFile("data");
    measure(
        state,
        appCommand(shot, data, {"--server", "http://127.0.0.1:" + std::to_string(server.port())}),
        [&data] { engine::FileSystem::getInstance().removeDirectory(data + "/"); });
    std::remove(shot.c_str());
    engine::FileSystem::getInstance().removeDirectory(data + "/");
}

void start_again_first_frame_baseline(benchmark::State& state) {
    baseline(state);
}

// Runs `command` once untimed until the introduction shows (it makes the data folder, and the
// end of its first refresh marks the first start as done), then measures it.
void measureAgain(benchmark::State& state, const std::vector<std::string>& command) {
    const std::string steps = tempFile("intro-steps.txt");
    engine::FileSystem::getInstance().writeStringToFile("wait \"Как заниматься?\"\n", steps);
    std::vector<std::string> first = command;
    first.insert(first.end(), {"--script", steps});
    const bool prepared = runChild(first);
    std::remove(steps.c_str());
    if (prepared) {
        measure(state, command);
    } else {
        state.SkipWithError("the program failed");
    }
}

void start_again_first_frame_ours(benchmark::State& state) {
    const std::string shot = tempFile("again.png");
    const std::string data = tempFile("again-data");
    measureAgain(state, appCommand(shot, data, {"--server", "http://127.0.0.1:1"}));
    std::remove(shot.c_str());
    engine::FileSystem::getInstance().removeDirectory(data + "/");
}

void start_with_server_baseline(benchmark::State& state) {
    baseline(state);
}

void start_with_server_ours(benchmark::State& state) {
    // A port that was free a moment ago, for the server the app starts.
    const int port = SilentServer().port();
    if (port <= 0) {
        state.SkipWithError("no free loopback port");
        return;
    }
    const std::string shot = tempFile("server.png");
    const std::string data = tempFile("server-data");
    measureAgain(state,
                 appCommand(shot, data, {"--set", "embedded_server_port=" + std::to_string(port)}));
    std::remove(shot.c_str());
    engine::FileSystem::getInstance().removeDirectory(data + "/");
}

}  // namespace

BENCHMARK(start_first_frame_baseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(start_first_frame_ours)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(start_again_first_frame_baseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(start_again_first_frame_ours)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(start_with_server_baseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(start_with_server_ours)->Unit(benchmark::kMillisecond)->Iterations(10);
