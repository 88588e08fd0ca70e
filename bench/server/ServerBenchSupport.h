#pragma once

#include <benchmark/benchmark.h>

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

// The course document URLs of `keys` on `baseUrl`.
std::vector<std::string> courseDocumentUrls(const std::string& baseUrl,
                                            const std::vector<std::string>& keys);

}  // namespace server_bench
