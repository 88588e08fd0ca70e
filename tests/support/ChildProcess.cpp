/*
 * Spawns a program with its output on a pipe and follows it until it has ended. pid_ is the shared
 * state: it is positive only while there is a child still to be reaped, and whichever of kill,
 * waitForStop or waitForExit reaps it sets it back to -1, so that no later call signals or waits
 * for a process id the system may have reused.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Stderr stderrTo) {
    int pipeFds[2];
    // Close-on-exec keeps both ends out of other children; a stray copy of the write end would
    // hold back the end of output. The copies dup2 makes for this child do not inherit the flag.
    // On failure the child counts as not started.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (stderrTo == Stderr::WithStdout) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    std::vector<char*> args;
    // The pointers borrow from `argv`, which outlives the spawn call; the list must end with a
    // null pointer.
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end open, read would never report the end of output after the child
    // exits.
    close(pipeFds[1]);
    stdoutFd_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    kill();
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
    }
}

// Bytes past the first line end stay in buffer_ for the next call: after reading "a\nb" this
// returns "a" and keeps "b". An empty line also gives "".
std::string ChildProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (buffer_.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd poller{stdoutFd_, POLLIN, 0};
        // The remaining time is checked before poll, to which a negative timeout would mean
        // waiting forever.
        if (stdoutFd_ < 0 || left.count() <= 0 ||
            poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            return "";
        }
        char chunk[256];
        const ssize_t got = read(stdoutFd_, chunk, sizeof chunk);
        if (got <= 0) {
            return "";
        }
        buffer_.append(chunk, static_cast<size_t>(got));
    }
    const auto end = buffer_.find('\n');
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

void ChildProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Blocks without a bound, which is acceptable only because SIGKILL cannot be caught or
        // ignored, even by a stopped child.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

bool ChildProcess::signal(int signal) {
    return pid_ > 0 && ::kill(pid_, signal) == 0;
}

namespace {

// The exit code of an ended child; -1 when it died of a signal (said here, since the caller
// sees only -1 and a crash must be told from a hang).
int exitCodeOf(pid_t pid, int status) {
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "child process %d died of signal %d (%s)\n", static_cast<int>(pid),
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool ChildProcess::waitForStop(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        // WUNTRACED makes waitpid report a stop as well as an end; WNOHANG returns 0 while there
        // is neither, so the loop can watch the deadline.
        const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (done == pid_ && WIFSTOPPED(status)) {
            return true;
        }
        if (done == pid_) {
            // An exit status can be collected only once. If the child exits with 3 here,
            // waitForExit finds no child left and returns this 3.
            exitCode_ = exitCodeOf(done, status);
            pid_ = -1;
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int ChildProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return exitCodeOf(done, status);
        }
        // Checked after waitpid, so even a limit of zero looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode_;
}

}  // namespace testing_support
