#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/core/ContentServer.h"

typedef void CURL;

namespace server_bench {

// One keep-alive connection with its own cookie jar (libcurl easy handle). One thread.
class BenchClient {
public:
    BenchClient();
    ~BenchClient();
    BenchClient(const BenchClient&) = delete;
    BenchClient& operator=(const BenchClient&) = delete;

    // True for a 200 reply.
    bool get(const std::string& url);
    const std::string& body() const { return body_; }

private:
    CURL* curl_;
    std::string body_;
};

// The sample course served in-process on an ephemeral port, with a throw-away database (or the
// one at `dbPath`, which is removed afterwards too).
class BenchServer {
public:
    ~BenchServer();
    bool start(std::string& error, const std::string& dbPath = "");
    std::string url() const { return server_->url(); }
    // `count` clients, each signed in as the seeded learner with a session of its own.
    std::vector<std::unique_ptr<BenchClient>> signedInClients(int count) const;
    // The course keys of the course list.
    std::vector<std::string> courseKeys() const;
    // A fresh temporary database path.
    static std::string temporaryDatabase();

private:
    server::ServerOptions options_;
    server::ServerSettings settings_;
    std::unique_ptr<server::ContentServer> server_;
    std::thread thread_;
};

struct LoadResult {
    double seconds = 0.0;
    std::vector<double> latenciesMs;
    int64_t failures = 0;
};

// Every client fetches `requestsPerClient` of `urls` in turn, all at once; adds to `result`.
void runLoad(const std::vector<std::unique_ptr<BenchClient>>& clients,
             const std::vector<std::string>& urls, int requestsPerClient, LoadResult& result);

// Requests per second, latency percentiles and failures as counters.
void report(benchmark::State& state, LoadResult& result);

// What runs beside the measured clients (slow connections, a flood), from its creation until
// it is destroyed; it may add counters of its own.
class SideLoad {
public:
    virtual ~SideLoad() = default;
    virtual void report(benchmark::State&, double /*seconds*/) {}
};
using SideLoadStarter = std::function<std::unique_ptr<SideLoad>(
    const BenchServer& server, const std::vector<std::string>& courseKeys)>;

// The common measure: `clients` signed-in keep-alive clients fetch the course documents,
// `requests` an iteration in all, while what `startSideLoad` makes (null: nothing) runs; after
// a warm-up of one request each. `dbPath` as for BenchServer::start.
void measureCourseDocuments(benchmark::State& state, int clients, int requests,
                            const SideLoadStarter& startSideLoad, const std::string& dbPath = "");

// A connection to the loopback `port` from the loopback address `source` (another client to
// the server); -1 when it cannot be made.
int connectFrom(const char* source, int port);
int portOf(const std::string& url);

// The course document URLs of `keys` on `baseUrl`.
std::vector<std::string> courseDocumentUrls(const std::string& baseUrl,
                                            const std::vector<std::string>& keys);

}  // namespace server_bench
