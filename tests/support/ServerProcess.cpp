/*
 * Runs the server binary as a child and learns its address from the first line it prints. The
 * first successful start fixes url_ and port_; a restart kills the process and asks for that same
 * port with the same database, so clients can keep using the old URL.
 */
#include "support/ServerProcess.h"

#include <cstdlib>

namespace testing_support {

std::string ServerProcess::executable() {
    return ZINTRA_SERVER_BINARY;
}

ServerProcess::ServerProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs)
    : dataDir_(dataDir), extraArgs_(extraArgs) {
    start(0);
}

void ServerProcess::start(int port) {
    std::vector<std::string> argv = {executable(), "--port", std::to_string(port), "--db",
                                     dataDir_ + "server.sqlite"};
    argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
    process_ = std::make_unique<ChildProcess>(argv);
    const std::string prefix = "listening on ";
    const std::string line = process_->readLine();
    // True unless the line begins with the prefix; the empty line of a timeout or early exit fails
    // here too.
    if (line.rfind(prefix, 0) != 0) {
        error_ = "zintra-server did not start: \"" + line + "\"";
        process_->kill();
        return;
    }
    std::string url = line.substr(prefix.size());
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    const auto colon = url.rfind(':');
    const int bound = colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
    if (port != 0 && bound != port) {
        error_ = "zintra-server came back on another port: \"" + line + "\"";
        process_->kill();
        return;
    }
    if (url_.empty()) {
        url_ = url;
        port_ = bound;
    }
    running_ = true;
    error_.clear();
}

void ServerProcess::stop() {
    process_->kill();
    running_ = false;
}

bool ServerProcess::restart() {
    // Clears running_ first, so a failed start leaves it false for the return below.
    stop();
    if (port_ == 0) {
        error_ = "zintra-server never started, so it has no port to come back on";
        return false;
    }
    start(port_);
    return running_;
}

bool ServerProcess::restart(const std::vector<std::string>& extraArgs) {
    // Replaces the earlier arguments, also for later restarts.
    extraArgs_ = extraArgs;
    return restart();
}

}  // namespace testing_support
