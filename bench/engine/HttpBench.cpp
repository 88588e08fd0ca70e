// 1,000 queued small GETs through the HTTP client, replies consumed on the main thread,
// against a plain blocking libcurl loop over the same URLs. Both talk to one loopback server.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"

namespace {

// Both benchmarks walk the same list of URLs held by one shared Target, so server and addresses
// are equal for the two sides. The queued side hands over a whole batch and then pumps main-thread
// tasks until each reply has been counted, while the blocking side finishes one request before it
// starts the next. Failures are summed over the run and turn the result into an error at the end.
constexpr int kRequests = 1000;

struct Target {
    testing_support::LoopbackHttpServer server;
    std::vector<std::string> urls;

    Target() {
        // Far above the 1,000 requests of one pass, so the server doesn't close a kept-alive
        // connection partway through a batch.
        server.routes().set_keep_alive_max_count(1000000);
        server.routes().Get(
            "/small", [](const httplib::Request& request, httplib::Response& reply) {
                reply.set_content("{\"result\":true,\"i\":" + request.get_param_value("i") + "}",
                                  "application/json");
            });
        server.start();
        for (int i = 0; i < kRequests; ++i) {
            urls.push_back(server.url("/small?i=" + std::to_string(i)));
        }
    }
};

// Built on first use and kept until the program exits; both benchmarks call it before their timed
// loops, so starting the server isn't measured.
Target& target() {
    static Target instance;
    return instance;
}

void http_queued_1000_ours(benchmark::State& state) {
    engine::setMainThread();
    const auto& urls = target().urls;
    testing_support::TempDir dir;
    engine::FileSystem::getInstance().setWritablePath(dir.path());
    auto& client = engine::HttpClient::getInstance();
    size_t bytes = 0;
    int failures = 0;
    for (auto _ : state) {
        int replies = 0;
        for (const auto& url : urls) {
            auto request = std::make_shared<engine::HttpRequest>();
            request->url = url;
            // Captures the loop's locals by reference, which holds because the iteration can't end
            // before all 1,000 callbacks have run.
            request->callback = [&](const engine::HttpResponse& response) {
                ++replies;
                failures += response.succeed ? 0 : 1;
                bytes += response.data.size();
            };
            client.send(request);
        }
        while (replies < kRequests) {
            if (engine::runPendingMainThreadTasks() == 0) {
                std::this_thread::yield();
            }
        }
    }
    engine::HttpClient::destroyInstance();
    if (failures > 0) {
        state.SkipWithError("requests failed");
    }
    benchmark::DoNotOptimize(bytes);
}

// libcurl takes a returned count other than size * count as a write error and aborts the transfer.
size_t collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

void http_queued_1000_baseline(benchmark::State& state) {
    const auto& urls = target().urls;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // One handle serves all requests, which lets libcurl reuse its connection.
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    size_t bytes = 0;
    int failures = 0;
    for (auto _ : state) {
        for (const auto& url : urls) {
            // Without this, each body would be appended to the earlier ones and bytes would count
            // them again.
            body.clear();
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            failures += curl_easy_perform(handle) == CURLE_OK ? 0 : 1;
            bytes += body.size();
        }
    }
    curl_easy_cleanup(handle);
    if (failures > 0) {
        state.SkipWithError("requests failed");
    }
    benchmark::DoNotOptimize(bytes);
}

}  // namespace

BENCHMARK(http_queued_1000_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(http_queued_1000_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
