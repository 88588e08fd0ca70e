#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A real `zintra-server` child process on an ephemeral loopback port, stopped (SIGKILL) and
// reaped on destruction. Its database lives in `dataDir`. `ok()` is false (and `error()` says
// why) when it could not start or did not print its ready line in time.
class ServerProcess {
public:
    ServerProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ok() const { return !url_.empty(); }
    const std::string& error() const { return error_; }
    // "http://127.0.0.1:<port>" as printed by the server.
    const std::string& url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string url_;
    std::string error_;
};
