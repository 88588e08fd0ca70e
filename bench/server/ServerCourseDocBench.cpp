// server_course_doc_ours/N: signed-in course documents of the sample course from N keep-alive
// clients at once, each with its own session. server_course_doc_baseline/N: the same bytes from
// a minimal cpp-httplib server that holds them in memory. Every iteration makes 12,800
// requests, so times compare directly (also /8 against /64). Counters: requests per second,
// latency percentiles.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <thread>

#include "ServerBenchSupport.h"

namespace {

using namespace server_bench;

// Divides evenly by both client counts, giving 1,600 requests each for 8 clients and 200 each for
// 64, so an iteration has the same total in both cases.
constexpr int kRequests = 12800;

// The server is declared before the clients, so on return the clients close their connections
// before the server is stopped.
void server_course_doc_ours(benchmark::State& state) {
    BenchServer server;
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const auto clients = server.signedInClients(count);
    const auto urls = courseDocumentUrls(server.url(), server.courseKeys());
    if (urls.empty()) {
        state.SkipWithError("the course list is empty");
        return;
    }
    // One request per client opens the connections ahead of the timed loop; this result is thrown
    // away so that connecting does not distort the percentiles.
    LoadResult warmUp;
    runLoad(clients, urls, 1, warmUp);
    LoadResult result;
    for (auto _ : state) {
        runLoad(clients, urls, kRequests / count, result);
    }
    report(state, result);
}

// Copies the documents out of the real server, then serves them from memory under the same path
// and query, so that both benchmarks send the same kind of request.
void server_course_doc_baseline(benchmark::State& state) {
    // The bytes our server gives a signed-in learner, per course key.
    std::map<std::string, std::string> documents;
    {
        // Lives only in this block, so the real server has stopped before the baseline is timed.
        BenchServer server;
        std::string error;
        if (!server.start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto clients = server.signedInClients(1);
        for (const auto& key : server.courseKeys()) {
            clients.front()->get(server.url() + "/api/teacher/get_level.php?level=" + key);
            documents[key] = clients.front()->body();
        }
    }
    httplib::Server minimal;
    // Without this, Nagle's algorithm could hold back small writes and add waiting time to the
    // baseline's latencies.
    minimal.set_tcp_nodelay(true);
    minimal.Get("/api/teacher/get_level.php",
                [&documents](const httplib::Request& req, httplib::Response& res) {
                    // The map is complete before the server listens and is only read afterwards,
                    // so concurrent handlers need no lock.
                    const auto it = documents.find(req.get_param_value("level"));
                    if (it == documents.end()) {
                        res.status = 404;
                        return;
                    }
                    res.set_content(it->second, "application/json; charset=utf-8");
                });
    // Binding comes first because the port is needed for the URLs, while listen_after_bind()
    // blocks and therefore gets a thread of its own.
    const int port = minimal.bind_to_any_port("127.0.0.1");
    std::thread thread([&minimal] { minimal.listen_after_bind(); });
    // Holds back the first request until the server reports that it is running.
    while (!minimal.is_running()) {
        std::this_thread::yield();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> keys;
    for (const auto& [key, body] : documents) {
        keys.push_back(key);
    }
    const int count = static_cast<int>(state.range(0));
    // These clients do not sign in, as the handler looks only at the "level" parameter.
    std::vector<std::unique_ptr<BenchClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<BenchClient>());
    }
    const auto urls = courseDocumentUrls(url, keys);
    LoadResult warmUp;
    runLoad(clients, urls, 1, warmUp);
    LoadResult result;
    for (auto _ : state) {
        runLoad(clients, urls, kRequests / count, result);
    }
    report(state, result);
    // stop() makes the listening call return, which lets join() finish. The thread refers to
    // `minimal`, so it must end before this function does.
    minimal.stop();
    thread.join();
}

// The requests run on other threads while the benchmark's own thread mostly waits, so real time is
// measured instead of that thread's CPU time.
BENCHMARK(server_course_doc_ours)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(server_course_doc_baseline)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
