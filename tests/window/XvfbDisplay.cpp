/*
 * Starts an Xvfb server as a child process and blocks in the constructor until the server reports
 * its display number through a pipe. Success leaves the display name set; a failure leaves a
 * message in `error_` instead. The destructor ends the child, including one that started but never
 * reported in time.
 */
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

namespace {

// Xvfb writes its display number to this descriptor once it accepts connections.
constexpr int kDisplayFd = 3;
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kStopLimit = std::chrono::seconds(10);

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made on
    // `kDisplayFd` is the one it inherits.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // With `-displayfd` the server picks a free display number itself. `-noreset` keeps it from
    // resetting when its last client disconnects.
    std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(kDisplayFd),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    // Its start-up notices are not the test's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0) {
        // A failed spawn may leave the pid unspecified; -1 makes both the wait below and the
        // destructor skip it.
        pid_ = -1;
        error_ = "Xvfb cannot be started (scripts/setup.sh installs it)";
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or a server that dies early would not show as end of
    // file.
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // The number may arrive in pieces, so reading goes on until the newline: "9" then "9\n" ends
    // as ":99".
    while (pid_ > 0 && (number.empty() || number.back() != '\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd poller{fds[0], POLLIN, 0};
        // The check for no time left comes first because a negative timeout would make `poll` wait
        // forever.
        if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            error_ = "Xvfb did not report its display in time";
            break;
        }
        char chunk[16];
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got <= 0) {
            error_ = "Xvfb ended before it reported its display";
            break;
        }
        number.append(chunk, static_cast<size_t>(got));
    }
    close(fds[0]);
    if (error_.empty() && !number.empty()) {
        number.pop_back();
        name_ = ":" + number;
    }
}

XvfbDisplay::~XvfbDisplay() {
    // `kill` treats 0 and negative pids as groups of processes, so only a real child may get past
    // here.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    // `waitpid` returns 0 while the child still runs; any other result means it was reaped or
    // cannot be waited for.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // SIGKILL cannot be ignored, so the blocking wait that follows can reap the child.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace testing_support
