// server_connection_flood_ours: signed-in course documents from 8 keep-alive clients while
// another address opens connections as fast as it can, each sending half a request head and
// then nothing; server_connection_flood_baseline: the same without the flood. Every iteration
// makes 6,400 requests; "failures" counts the 8 clients' requests that were not answered 200.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

#include "ServerBenchSupport.h"

namespace {

using namespace server_bench;

constexpr int kClients = 8;
constexpr int kRequests = 6400;
// Open flood connections the flooder keeps (the server closes its own side of most first).
constexpr size_t kKept = 2000;

class Flood : public SideLoad {
public:
    explicit Flood(int port) {
        thread_ = std::thread([this, port] {
            // The attacker's own work (its side of every handshake, which on loopback is done in
            // its thread) is not the server's: it gets what CPU the rest leaves, as an attacker
            // on another machine would not take the server's.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
            static const std::string kHalfHead =
                "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            std::deque<int> open;
            while (!stop_) {
                const int fd = connectFrom("127.0.0.2", port);
                if (fd < 0) {
                    continue;
                }
                send(fd, kHalfHead.data(), kHalfHead.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ++opened_;
                open.push_back(fd);
                if (open.size() > kKept) {
                    close(open.front());
                    open.pop_front();
                }
            }
            for (const int fd : open) {
                close(fd);
            }
        });
    }
    ~Flood() override {
        stop_ = true;
        thread_.join();
    }
    void report(benchmark::State& state, double) override {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        state.counters["flood_connections_per_second"] = static_cast<double>(opened_) / seconds;
    }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> opened_{0};
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

void measure(benchmark::State& state, bool withFlood) {
    measureCourseDocuments(
        state, kClients, kRequests,
        [withFlood](const BenchServer& server,
                    const std::vector<std::string>&) -> std::unique_ptr<SideLoad> {
            if (!withFlood) {
                return nullptr;
            }
            return std::make_unique<Flood>(portOf(server.url()));
        });
}

void server_connection_flood_ours(benchmark::State& state) {
    measure(state, true);
}

void server_connection_flood_baseline(benchmark::State& state) {
    measure(state, false);
}

BENCHMARK(server_connection_flood_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(server_connection_flood_baseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
