#include "ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
const std::string kReadyPrefix = "listening on ";

}  // namespace

ServerProcess::ServerProcess(const std::string& dataDir,
                             const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {ZINTRA_SERVER_PATH, "--port", "0", "--db",
                                     dataDir + "server.sqlite"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        error_ = "pipe failed";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        error_ = "fork failed";
        return;
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd pending{out[0], POLLIN, 0};
        if (poll(&pending, 1, 100) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    const auto end = line.find('\n');
    if (end == std::string::npos || line.compare(0, kReadyPrefix.size(), kReadyPrefix) != 0) {
        error_ = "no ready line from zintra-server: " + line;
        return;
    }
    url_ = line.substr(kReadyPrefix.size(), end - kReadyPrefix.size());
    while (!url_.empty() && (url_.back() == '/' || url_.back() == '\r')) {
        url_.pop_back();
    }
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}
