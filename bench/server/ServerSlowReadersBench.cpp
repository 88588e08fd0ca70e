// server_slow_readers_ours: signed-in course documents from 8 keep-alive clients while 64 more
// connections, from another address, pipeline 1000 course document requests each and read
// 1 KiB of the replies every 2 s; server_slow_readers_baseline: the same without them. Every
// iteration makes 6,400 requests.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ServerBenchSupport.h"

namespace {

using namespace server_bench;

constexpr int kClients = 8;
constexpr int kRequests = 6400;
constexpr int kSlowReaders = 64;
constexpr int kPipelined = 1000;

// Connections that send all their requests at once and then read a trickle.
class SlowReaders : public SideLoad {
public:
    SlowReaders(int port, const std::string& path) {
        std::string requests;
        for (int i = 0; i < kPipelined; ++i) {
            requests += "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        }
        for (int i = 0; i < kSlowReaders; ++i) {
            const int fd = connectFrom("127.0.0.2", port);
            if (fd >= 0) {
                fds_.push_back(fd);
                send(fd, requests.data(), requests.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stop_) {
                char buffer[1024];
                for (const int fd : fds_) {
                    recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                }
                // The readers' pace.
                wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; });
            }
        });
    }
    ~SlowReaders() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        for (const int fd : fds_) {
            close(fd);
        }
    }

private:
    std::vector<int> fds_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

void measure(benchmark::State& state, bool withSlowReaders) {
    measureCourseDocuments(
        state, kClients, kRequests,
        [withSlowReaders](const BenchServer& server,
                          const std::vector<std::string>& keys) -> std::unique_ptr<SideLoad> {
            if (!withSlowReaders || keys.empty()) {
                return nullptr;
            }
            return std::make_unique<SlowReaders>(portOf(server.url()),
                                                 "/api/teacher/get_level.php?level=" + keys[0]);
        });
}

void server_slow_readers_ours(benchmark::State& state) {
    measure(state, true);
}

void server_slow_readers_baseline(benchmark::State& state) {
    measure(state, false);
}

BENCHMARK(server_slow_readers_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(server_slow_readers_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
