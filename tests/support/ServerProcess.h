#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace testing_support {

// A real `zintra-server` on an ephemeral loopback port (the binary of this build), its
// database in `dataDir`, stopped on destruction. `ok()` is false (and `error()` says why) when
// it did not print its ready line in time.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& dataDir,
                           const std::vector<std::string>& extraArgs = {});

    bool ok() const { return !url_.empty(); }
    const std::string& error() const { return error_; }
    // The server's base URL, as printed in its ready line ("http://127.0.0.1:<port>").
    const std::string& url() const { return url_; }
    ChildProcess& process() { return *process_; }

    static std::string executable();

private:
    std::unique_ptr<ChildProcess> process_;
    std::string url_;
    std::string error_;
};

}  // namespace testing_support
