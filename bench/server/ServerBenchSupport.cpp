/*
 * Runs a content server inside the benchmark process, on its own thread, and loads it over HTTP
 * with curl clients, one thread for each. measureCourseDocuments ties the parts together: it
 * starts the server, signs the clients in, turns the course list into document URLs, warms up, and
 * then times the load. runLoad adds each run's latencies, failures and wall time to one
 * LoadResult, which report turns into counters once the timing is over. The server is declared
 * before its clients and the side load, so it is destroyed after them.
 */
#include "ServerBenchSupport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

#include "engine/base/Log.h"
#include "server/core/Crypto.h"

namespace server_bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// curl may call this several times for one response, so it appends. Returning any count other than
// the bytes received would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

BenchClient::BenchClient() : curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
    // curl keeps this address for the life of the handle, so a client must stay where it was
    // built; signedInClients holds each through a unique_ptr for that reason.
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    // Requests run on several threads at once, where curl's signal-based timeouts must not be
    // used.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
}

BenchClient::~BenchClient() {
    curl_easy_cleanup(curl_);
}

// True for a completed exchange with status 200 alone; a redirect, a timeout or another status
// counts as a failure. The handle is reused, so its cookies and open connection carry over to the
// next request.
bool BenchClient::get(const std::string& url) {
    body_.clear();
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    long status = 0;
    return curl_easy_perform(curl_) == CURLE_OK &&
           curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

std::string BenchServer::temporaryDatabase() {
    // The process id separates concurrent benchmark runs, and the counter separates servers within
    // one process.
    static std::atomic<int> next{0};
    return (fs::temp_directory_path() /
            ("zintra-bench-" + std::to_string(getpid()) + "-" + std::to_string(next++) + ".sqlite"))
        .string();
}

bool BenchServer::start(std::string& error, const std::string& dbPath) {
    engine::setLogToStderr(false);
    options_.port = 0;
    options_.contentDir = ZINTRA_BINARY_DIR "/content";
    options_.dbPath = dbPath.empty() ? temporaryDatabase() : dbPath;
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
    // The thread starts after every step that can fail, so after a failed start the destructor
    // finds nothing to join.
    thread_ = std::thread([this] { server_->run(); });
    return true;
}

BenchServer::~BenchServer() {
    if (thread_.joinable()) {
        // The stop has to come before the join, which waits for run() to return.
        server_->stop();
        thread_.join();
    }
    std::error_code ec;
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes.
    // A database path given by the caller is deleted as well, so pass a copy of anything worth
    // keeping. The error code keeps a missing file from throwing in the destructor.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(options_.dbPath + suffix, ec);
    }
    fs::remove_all(options_.dbPath + "-screenshots", ec);
}

std::vector<std::unique_ptr<BenchClient>> BenchServer::signedInClients(int count) const {
    const auto encrypted = [this](const std::string& plain) {
        // Base64 text can hold '+', '/' and '=', which have meanings of their own in a query
        // string, so it is escaped last.
        return server::curlEscape(
            server::base64Encode(*server::aes256EcbEncrypt(plain, settings_.encryptionKey)));
    };
    std::vector<std::unique_ptr<BenchClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<BenchClient>());
        clients.back()->get(url() + "/api/auth.php?email=" + encrypted("demo@example.com") +
                            "&password=" + encrypted("demo"));
    }
    return clients;
}

// Gives an empty list when the request fails or the answer is not a JSON array; entries without a
// string key are passed over.
std::vector<std::string> BenchServer::courseKeys() const {
    BenchClient client;
    std::vector<std::string> keys;
    if (!client.get(url() + "/api/teacher/get_level_list.php")) {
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

void measureCourseDocuments(benchmark::State& state, int clients, int requests,
                            const SideLoadStarter& startSideLoad, const std::string& dbPath) {
    BenchServer server;
    std::string error;
    if (!server.start(error, dbPath)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto measured = server.signedInClients(clients);
    const auto keys = server.courseKeys();
    const auto urls = courseDocumentUrls(server.url(), keys);
    if (urls.empty()) {
        state.SkipWithError("the course list is empty");
        return;
    }
    const std::unique_ptr<SideLoad> side = startSideLoad ? startSideLoad(server, keys) : nullptr;
    // One untimed request per client, with its figures thrown away, so that connection set-up
    // stays out of the result. The side load is already running by then.
    LoadResult warmUp;
    runLoad(measured, urls, 1, warmUp);
    LoadResult result;
    for (auto _ : state) {
        // The division drops the remainder: 1,000 requests over 16 clients make 62 each, 992 in
        // total. `clients` must not be zero.
        runLoad(measured, urls, requests / clients, result);
    }
    report(state, result);
    if (side) {
        side->report(state, result.seconds);
    }
}

// Returns a connected socket that the caller must close, or -1 with nothing left open. `source` is
// the numeric IPv4 address to connect from; the target is the loopback address.
int connectFrom(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The port is picked at connect, which is cheaper than a search at bind.
    const int yes = 1;
    if (fd >= 0) {
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    }
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    return fd;
}

int portOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind(':') + 1));
}

std::vector<std::string> courseDocumentUrls(const std::string& baseUrl,
                                            const std::vector<std::string>& keys) {
    std::vector<std::string> urls;
    for (const auto& key : keys) {
        urls.push_back(baseUrl + "/api/teacher/get_level.php?level=" + key);
    }
    return urls;
}

void runLoad(const std::vector<std::unique_ptr<BenchClient>>& clients,
             const std::vector<std::string>& urls, int requestsPerClient, LoadResult& result) {
    const size_t count = clients.size();
    // Each thread writes to its own slot alone, so no lock is needed; the slots are merged after
    // the joins.
    std::vector<std::vector<double>> latencies(count);
    std::vector<int64_t> failed(count, 0);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (size_t c = 0; c < count; ++c) {
        threads.emplace_back([&, c] {
            latencies[c].reserve(static_cast<size_t>(requestsPerClient));
            for (int r = 0; r < requestsPerClient; ++r) {
                // Clients start at different documents and wrap around: with three URLs, client 2
                // asks for 2, 0, 1. An empty `urls` would divide by zero, so callers check first.
                const std::string& url = urls[(c + static_cast<size_t>(r)) % urls.size()];
                const auto begin = Clock::now();
                failed[c] += clients[c]->get(url) ? 0 : 1;
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Wall time of the whole run, thread start and join included, added to that of earlier
    // iterations.
    result.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    for (size_t c = 0; c < count; ++c) {
        result.latenciesMs.insert(result.latenciesMs.end(), latencies[c].begin(),
                                  latencies[c].end());
        result.failures += failed[c];
    }
}

void report(benchmark::State& state, LoadResult& result) {
    auto& latencies = result.latenciesMs;
    if (latencies.empty()) {
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        // The index is p times the count, rounded down: of 50 latencies, p50 reads index 25 and
        // p99 index 49. The cap keeps it inside the list.
        return latencies[std::min(latencies.size() - 1,
                                  static_cast<size_t>(p * static_cast<double>(latencies.size())))];
    };
    // Failed requests count here too, since runLoad records their latencies as well.
    state.counters["requests_per_second"] = static_cast<double>(latencies.size()) / result.seconds;
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["failures"] = static_cast<double>(result.failures);
    state.SetItemsProcessed(static_cast<int64_t>(latencies.size()));
}

}  // namespace server_bench
