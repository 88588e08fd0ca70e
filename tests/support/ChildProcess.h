#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/EventBound.h"

namespace testing_support {

// A program run as a child process for crash and integration tests: its standard output comes
// through a pipe (read line by line with a bound), its standard error goes to the test's own.
// The child is killed (SIGKILL) and reaped on destruction if it still runs.
class ChildProcess {
public:
    // Where the child's standard error goes: the test's own, or the pipe with standard output
    // (for a child that logs to standard error).
    enum class Stderr { Inherit, WithStdout };

    // `argv[0]` is the program's path.
    explicit ChildProcess(const std::vector<std::string>& argv, Stderr stderrTo = Stderr::Inherit);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The next line of standard output, without its "\n"; "" when the bound passed or the
    // output ended first.
    std::string readLine(std::chrono::milliseconds limit = kEventBound);
    // SIGKILL and reap.
    void kill();
    // Sends `signal` (SIGTERM, SIGCONT, ...); false when the child is gone.
    bool signal(int signal);
    // Waits for the child to stop itself (SIGSTOP); false after the bound or when it ended
    // (its exit code is then kept for waitForExit).
    bool waitForStop(std::chrono::milliseconds limit = kEventBound);
    // Waits for the child to end by itself; its exit code, or -1 after the bound (the child
    // then still runs) or when it died of a signal.
    int waitForExit(std::chrono::milliseconds limit = kEventBound);

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;  // of a child that ended while waitForStop watched it
    int stdoutFd_ = -1;
    std::string buffer_;
};

}  // namespace testing_support
