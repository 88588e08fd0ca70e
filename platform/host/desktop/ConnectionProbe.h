#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace host {

// GETs of probe URLs with libcurl on one worker thread, one after another. A probe succeeds
// when the server answers with a 2xx status within the time-out; its body is read and dropped.
// Construct, `probe` and destroy on the main thread; results come back on the main thread.
class ConnectionProbe {
public:
    // `reachable`: the probe succeeded; `failure` says why not ("" on success).
    using Done = std::function<void(bool reachable, const std::string& failure)>;

    // Seconds a probe may take in all (and to connect).
    static constexpr long kTimeoutSeconds = 5;

    ConnectionProbe();
    // Aborts the running probe, drops the waiting ones; no result is delivered afterwards.
    ~ConnectionProbe();
    ConnectionProbe(const ConnectionProbe&) = delete;
    ConnectionProbe& operator=(const ConnectionProbe&) = delete;

    void probe(const std::string& url, Done done);

private:
    struct Job {
        std::string url;
        Done done;
    };

    void run();
    // Blocking GET on the worker thread; "" when it succeeded, else the reason.
    std::string get(const std::string& url);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::thread worker_;
};

}  // namespace host
