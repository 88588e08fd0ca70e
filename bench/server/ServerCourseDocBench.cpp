// Course documents over loopback: 8 concurrent clients, each signed in with its own session
// and its own keep-alive connection, fetching the course documents of the sample course in
// turn. Reports requests per second and latency percentiles.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "server/core/ContentServer.h"
#include "server/core/Crypto.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 100;

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One keep-alive connection with its own cookie jar.
class Client {
public:
    Client() : curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    }
    ~Client() { curl_easy_cleanup(curl_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool get(const std::string& url) {
        body_.clear();
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        long status = 0;
        return curl_easy_perform(curl_) == CURLE_OK &&
               curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
               status == 200;
    }
    const std::string& body() const { return body_; }

private:
    CURL* curl_;
    std::string body_;
};

std::string encrypted(const std::string& plain, const std::string& key) {
    return server::curlEscape(server::base64Encode(*server::aes256EcbEncrypt(plain, key)));
}

// The sample course served in-process on an ephemeral port, with a throw-away database.
class BenchServer {
public:
    bool start(std::string& error) {
        options_.port = 0;
        options_.contentDir = ZINTRA_BINARY_DIR "/content";
        options_.dbPath =
            (fs::temp_directory_path() / ("zintra-bench-" + std::to_string(getpid()) + ".sqlite"))
                .string();
        options_.settingsFile = ZINTRA_SOURCE_DIR "/config/zintra.conf";
        if (!fs::exists(options_.contentDir + "/catalog/course_list.json")) {
            error = "the sample course is not built";
            return false;
        }
        if (!server::loadServerSettings(options_, settings_, error)) {
            return false;
        }
        server_ = std::make_unique<server::ContentServer>(options_, settings_);
        if (!server_->start(error)) {
            return false;
        }
        thread_ = std::thread([this] { server_->run(); });
        return true;
    }
    ~BenchServer() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(options_.dbPath + suffix, ec);
        }
    }
    std::string url() const { return server_->url(); }
    const std::string& key() const { return settings_.encryptionKey; }

private:
    server::ServerOptions options_;
    server::ServerSettings settings_;
    std::unique_ptr<server::ContentServer> server_;
    std::thread thread_;
};

std::vector<std::string> courseKeys(Client& client, const std::string& url) {
    std::vector<std::string> keys;
    if (!client.get(url + "/api/teacher/get_level_list.php")) {
        return keys;
    }
    rapidjson::Document list;
    list.Parse(client.body());
    if (list.IsArray()) {
        for (const auto& preview : list.GetArray()) {
            if (preview.IsObject() && preview.HasMember("key") && preview["key"].IsString()) {
                keys.push_back(preview["key"].GetString());
            }
        }
    }
    return keys;
}

void server_course_doc(benchmark::State& state) {
    engine::setLogToStderr(false);
    BenchServer benchServer;
    std::string error;
    if (!benchServer.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string url = benchServer.url();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Client>());
        clients.back()->get(
            url + "/api/auth.php?email=" + encrypted("demo@example.com", benchServer.key()) +
            "&password=" + encrypted("demo", benchServer.key()));
    }
    const std::vector<std::string> keys = courseKeys(*clients.front(), url);
    if (keys.empty()) {
        state.SkipWithError("the course list is empty");
        return;
    }

    std::vector<double> latenciesMs;
    double seconds = 0.0;
    int64_t failures = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> perClient(kClients);
        std::vector<int64_t> failed(kClients, 0);
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                for (int r = 0; r < kRequestsPerClient; ++r) {
                    const std::string& key = keys[static_cast<size_t>(c + r) % keys.size()];
                    const auto begin = Clock::now();
                    failed[c] +=
                        clients[c]->get(url + "/api/teacher/get_level.php?level=" + key) ? 0 : 1;
                    perClient[c].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        for (int c = 0; c < kClients; ++c) {
            latenciesMs.insert(latenciesMs.end(), perClient[c].begin(), perClient[c].end());
            failures += failed[c];
        }
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    const auto percentile = [&](double p) {
        return latenciesMs[std::min(
            latenciesMs.size() - 1,
            static_cast<size_t>(p * static_cast<double>(latenciesMs.size())))];
    };
    state.counters["requests_per_second"] = static_cast<double>(latenciesMs.size()) / seconds;
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["failures"] = static_cast<double>(failures);
    state.SetItemsProcessed(static_cast<int64_t>(latenciesMs.size()));
}

BENCHMARK(server_course_doc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
