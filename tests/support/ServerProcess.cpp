/*
 * Starts the server as a child process and blocks until its first output line, which gives either
 * the base URL or the error text.
 */
#include "support/ServerProcess.h"

namespace testing_support {

std::string ServerProcess::executable() {
    return ZINTRA_SERVER_BINARY;
}

ServerProcess::ServerProcess(const std::string& dataDir,
                             const std::vector<std::string>& extraArgs) {
    // Port 0 lets the system pick a free port. The database name is appended directly, so dataDir
    // must end with "/".
    std::vector<std::string> argv = {executable(), "--port", "0", "--db",
                                     dataDir + "server.sqlite"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    process_ = std::make_unique<ChildProcess>(argv);
    const std::string prefix = "listening on ";
    const std::string line = process_->readLine();
    // An empty line from a timeout or an early exit fails this test too.
    if (line.rfind(prefix, 0) != 0) {
        error_ = "zintra-server did not start: \"" + line + "\"";
        process_->kill();
        return;
    }
    url_ = line.substr(prefix.size());
    while (!url_.empty() && url_.back() == '/') {
        url_.pop_back();
    }
}

}  // namespace testing_support
