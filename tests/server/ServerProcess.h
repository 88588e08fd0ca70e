#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace server_testing {

// The zintra-server binary run as a child process: standard output through a pipe (for the
// ready line), standard error into a file.
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& args, const std::string& stderrPath);
    ~ServerProcess();

    // The first line of standard output, waited for with a bound ("" on timeout or exit).
    std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // SIGTERM, then the exit status (bounded; SIGKILL after the bound).
    int terminate();
    // Waits for the child to exit on its own; its exit code, or -1 after the bound.
    int waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(20));

    static std::string executable();

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string buffer_;
};

}  // namespace server_testing
