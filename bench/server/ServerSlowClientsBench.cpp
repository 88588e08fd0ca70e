// server_slow_clients_ours: signed-in course documents from 8 keep-alive clients while 50 more
// connections drip a request head one byte every 100 ms; server_slow_clients_baseline: the same
// without the slow ones. Every iteration makes 6,400 requests.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ServerBenchSupport.h"

namespace {

using namespace server_bench;

// Must divide kRequests evenly: 6400 / 8 gives each client 800 requests per iteration.
constexpr int kClients = 8;
constexpr int kRequests = 6400;
constexpr int kSlowClients = 50;

// Connections that send a request head one byte at a time and never finish it.
class Drippers : public SideLoad {
public:
    Drippers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port));
            if (fd >= 0 &&
                connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                fds_.push_back(fd);
            } else if (fd >= 0) {
                close(fd);
            }
        }
        thread_ = std::thread([this] {
            const std::string head = "GET /api/server.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            for (size_t at = 0; !stop_; ++at) {
                const char byte = at < head.size() ? head[at] : "X-Slow: 1\r\n"[at % 11];
                for (const int fd : fds_) {
                    send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~Drippers() override {
        stop_ = true;
        thread_.join();
        for (const int fd : fds_) {
            close(fd);
        }
    }

private:
    std::vector<int> fds_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

void measure(benchmark::State& state, bool withSlowClients) {
    measureCourseDocuments(
        state, kClients, kRequests,
        [withSlowClients](const BenchServer& server,
                          const std::vector<std::string>&) -> std::unique_ptr<SideLoad> {
            if (!withSlowClients) {
                return nullptr;
            }
            return std::make_unique<Drippers>(portOf(server.url()), kSlowClients);
        });
}

void server_slow_clients_ours(benchmark::State& state) {
    measure(state, true);
}

void server_slow_clients_baseline(benchmark::State& state) {
    measure(state, false);
}

BENCHMARK(server_slow_clients_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(server_slow_clients_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
