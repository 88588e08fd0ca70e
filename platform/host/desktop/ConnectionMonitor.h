#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/desktop/ConnectionProbe.h"

namespace host {

// Watches whether a server is reachable: probes its URL when started and then every period of
// engine time (an engine timer), and reports each change, the first result included. Main
// thread.
class ConnectionMonitor {
public:
    // `reachable` is the new state.
    using Report = std::function<void(bool reachable)>;

    ConnectionMonitor(ConnectionProbe& probe, Report report);
    ~ConnectionMonitor();
    ConnectionMonitor(const ConnectionMonitor&) = delete;
    ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;

    // Restarts with a new URL and period (seconds, at least 1); the state is unknown again,
    // so the first result is reported.
    void start(const std::string& url, int periodSeconds);
    void stop();
    bool isRunning() const { return running_; }

private:
    void probeNow();

    ConnectionProbe& probe_;
    Report report_;
    std::string url_;
    bool running_ = false;
    bool probing_ = false;
    std::optional<bool> reachable_;
    // Results of probes started before a restart or stop are dropped.
    std::shared_ptr<int> generation_;
};

}  // namespace host
