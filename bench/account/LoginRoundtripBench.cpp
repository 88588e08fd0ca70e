// An e-mail sign-in through the login protocol against the reference server over loopback
// (the request, the server's password check, the session cookie, then the course refresh that
// brings the user), against the same server's answer to one plain course request through the
// same HTTP client. Also reports the share of a sign-in that the server's password hash
// (PBKDF2 at the server's iteration count) takes, measured in this process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "account/ZintraLoginManager.h"
#include "api/ApiManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "server/core/Crypto.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The server's default cost of a password (setting "server_password_iterations").
constexpr int kPasswordIterations = 100000;

// One reference server and one writable folder for both halves of the pair.
struct Target {
    testing_support::TempDir appDir;
    testing_support::TempDir serverDir;
    testing_support::ServerProcess server{serverDir.path()};

    Target() {
        engine::setLogToStderr(false);
        engine::setMainThread();
        engine::FileSystem::getInstance().setWritablePath(appDir.path());
        engine::BuildSettings::getInstance().set("production_base_url", server.url());
    }
};

Target& target() {
    static Target instance;
    return instance;
}

void runUntil(const bool& done) {
    while (!done) {
        if (engine::runPendingMainThreadTasks() == 0) {
            std::this_thread::yield();
        }
    }
}

struct Outcome {
    bool done = false;
    bool ok = false;
    void success() { done = ok = true; }
    void error() { done = true; }
};

// One sign-in to its end, adding the time of its two halves; false when any step failed.
bool signIn(double& loginMs, double& refreshMs) {
    const auto start = Clock::now();
    Outcome login;
    ZintraLoginManager::getInstance()->startEmailLogin("demo@example.com", "demo", &login,
                                                       &Outcome::success, &login, &Outcome::error);
    runUntil(login.done);
    const auto loggedIn = Clock::now();
    loginMs += std::chrono::duration<double, std::milli>(loggedIn - start).count();
    if (!login.ok) {
        return false;
    }
    Outcome refresh;
    ZintraLoginManager::completeLogin(
        "analytics_login", [&] { refresh.success(); }, [&] { refresh.error(); });
    runUntil(refresh.done);
    refreshMs += std::chrono::duration<double, std::milli>(Clock::now() - loggedIn).count();
    return refresh.ok;
}

void login_roundtrip_ours(benchmark::State& state) {
    if (!target().server.ok()) {
        state.SkipWithError(target().server.error().c_str());
        return;
    }
    // The hash alone, as the server computes it for every sign-in.
    const auto hashStart = Clock::now();
    constexpr int kHashes = 5;
    for (int i = 0; i < kHashes; ++i) {
        benchmark::DoNotOptimize(
            server::pbkdf2Hex("demo", "0123456789abcdef", kPasswordIterations));
    }
    const double hashMs =
        std::chrono::duration<double, std::milli>(Clock::now() - hashStart).count() / kHashes;

    int failures = 0;
    double loginMs = 0;
    double refreshMs = 0;
    for (auto _ : state) {
        failures += signIn(loginMs, refreshMs) ? 0 : 1;
    }
    if (failures > 0) {
        state.SkipWithError("a sign-in failed");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["login_request_ms"] = loginMs / iterations;
    state.counters["course_refresh_ms"] = refreshMs / iterations;
    state.counters["password_hash_ms"] = hashMs;
    state.counters["password_hash_share"] = hashMs * iterations / (loginMs + refreshMs);
}

void login_roundtrip_baseline(benchmark::State& state) {
    if (!target().server.ok()) {
        state.SkipWithError(target().server.error().c_str());
        return;
    }
    const std::string url = target().server.url() + "/api/teacher/get_level.php?level=class1";
    auto& client = engine::HttpClient::getInstance();
    int failures = 0;
    for (auto _ : state) {
        bool done = false;
        auto request = std::make_shared<engine::HttpRequest>();
        request->url = url;
        request->callback = [&](const engine::HttpResponse& response) {
            failures += response.succeed ? 0 : 1;
            done = true;
        };
        client.send(request);
        runUntil(done);
    }
    if (failures > 0) {
        state.SkipWithError("requests failed");
    }
}

BENCHMARK(login_roundtrip_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(login_roundtrip_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
