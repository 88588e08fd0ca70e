#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace testing_support {

// A real `zintra-server` on an ephemeral loopback port (the binary of this build), its
// database in `dataDir`, stopped on destruction. `ok()` is false (and `error()` says why) when
// it did not print its ready line in time.
//
// A test of the app while its server goes away stops it with `stop()` and brings it back with
// `restart()`: the same port (so the URL a client holds stays valid) and the same database
// (so accounts, sessions and stored results survive).
class ServerProcess {
public:
    explicit ServerProcess(const std::string& dataDir,
                           const std::vector<std::string>& extraArgs = {});

    // True while the server runs after a ready line.
    bool ok() const { return running_; }
    const std::string& error() const { return error_; }
    // The server's base URL, as printed in its first ready line ("http://127.0.0.1:<port>");
    // it keeps its value across `stop()` and `restart()`.
    const std::string& url() const { return url_; }
    int port() const { return port_; }
    ChildProcess& process() { return *process_; }

    // Kills the server at once (SIGKILL, as a crash or a lost network would end it): clients
    // then find nothing listening. What it had committed to its database stays.
    void stop();
    // Starts the server again on the same port with the same database and extra arguments
    // (or `extraArgs` in their place, e.g. other fault rules). Stops it first if it runs.
    // False (and `error()` says why) when it did not come back on that port.
    bool restart();
    bool restart(const std::vector<std::string>& extraArgs);

    static std::string executable();

private:
    void start(int port);

    std::string dataDir_;
    std::vector<std::string> extraArgs_;
    std::unique_ptr<ChildProcess> process_;
    std::string url_;
    int port_ = 0;
    bool running_ = false;
    std::string error_;
};

}  // namespace testing_support
