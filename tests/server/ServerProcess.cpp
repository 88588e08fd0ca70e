/*
 * Starts the server binary with fork and exec, reads its standard output through a pipe and ends
 * it again. readLine() buffers output between calls, while waitForExit() and terminate() share
 * pid_, which is positive just as long as there is a child to reap. The destructor terminates the
 * child before it closes the pipe.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace server_testing {

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::string& stderrPath) {
    std::vector<std::string> all = {executable()};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer to the strings in `all`, which must stay unchanged until execv. The
    // array has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec removes the original descriptors from the new program. The copies made by dup2
    // do not inherit the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    const int errFd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (errFd >= 0) {
            dup2(errFd, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from
        // the parent; 127 is the shell's code for a command that cannot be run.
        _exit(127);
    }
    // While the parent held a write end, reading would not see end of file after the child exits.
    close(fds[1]);
    if (errFd >= 0) {
        close(errFd);
    }
    stdoutFd_ = fds[0];
}

ServerProcess::~ServerProcess() {
    terminate();
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
    }
}

std::string ServerProcess::executable() {
    return ZINTRA_SERVER_BINARY;
}

std::string ServerProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (buffer_.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stdoutFd_ < 0) {
            return "";
        }
        pollfd fd{stdoutFd_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            // Timeouts and interrupted polls go back to the deadline check.
            continue;
        }
        char chunk[256];
        const ssize_t got = read(stdoutFd_, chunk, sizeof chunk);
        // The output ended before a newline came, so an unfinished line is not returned.
        if (got <= 0) {
            return "";
        }
        buffer_.append(chunk, static_cast<size_t>(got));
    }
    const auto end = buffer_.find('\n');
    std::string line = buffer_.substr(0, end);
    // Bytes after the newline stay for the next call.
    buffer_.erase(0, end + 1);
    return line;
}

int ServerProcess::waitForExit(std::chrono::milliseconds limit) {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // WNOHANG makes waitpid return at once, so the deadline can be checked between naps of 2 ms.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The child is reaped and its number may be reused, so it must not be signalled again.
    pid_ = -1;
    // A signal death is reported as 128 plus its number, as shells do: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ServerProcess::terminate() {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, SIGTERM);
    const int code = waitForExit();
    // -1 with pid_ still set means the time ran out. SIGKILL cannot be ignored, so the wait
    // without a limit ends; the caller still gets -1.
    if (code == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    return code;
}

}  // namespace server_testing
