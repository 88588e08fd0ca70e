/*
 * Makes sure a content server answers on a loopback port, by reusing one that is already there or
 * by running its own child process. `start` probes first; `spawnChild` then prepares arguments and
 * environment, forks, and lets `waitForReadyLine` read the child's stdout through a pipe until its
 * first line is complete. `child_` holds the process id from the fork until `stop` has reaped it,
 * and stays -1 for a reused server, so that one is never signalled. A failed wait goes through
 * `stop` as well, leaving no process behind.
 */
#include "server/launcher/EmbeddedServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"

namespace server {

namespace {

constexpr const char* kReadyPrefix = "listening on ";
constexpr auto kStopGrace = std::chrono::seconds(3);
constexpr const char* kSharedSettings[][2] = {{"encryption_key", "ZINTRA_ENCRYPTION_KEY"},
                                              {"signature_salt", "ZINTRA_SIGNATURE_SALT"},
                                              {"captcha_answer", "ZINTRA_CAPTCHA_ANSWER"}};

// This process's environment with the shared settings of engine::BuildSettings added.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        entries.emplace_back(*entry);
    }
    const auto& settings = engine::BuildSettings::getInstance();
    for (const auto& [key, variable] : kSharedSettings) {
        // A setting without a value here leaves an inherited variable of that name as it is.
        if (!settings.has(key)) {
            continue;
        }
        const std::string prefix = std::string(variable) + "=";
        // An inherited entry has to go first: with two entries of the same name, getenv usually
        // finds the earlier one, and the value appended below would be ignored.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                      entries.end());
        entries.push_back(prefix + settings.get(key));
    }
    return entries;
}

// Keeps at most this much of the probe's reply: the answer of "/api/server.php" is small, and
// whatever else answers on the port is not read whole.
constexpr size_t kProbeReplyLimit = 16 * 1024;

size_t keepProbeReply(char* data, size_t size, size_t count, void* reply) {
    auto* text = static_cast<std::string*>(reply);
    const size_t bytes = size * count;
    if (text->size() + bytes > kProbeReplyLimit) {
        return 0;  // not our server's reply: the transfer ends as failed
    }
    text->append(data, bytes);
    return bytes;
}

}  // namespace

EmbeddedServer::EmbeddedServer(Config config) : config_(std::move(config)) {}

EmbeddedServer::~EmbeddedServer() {
    stop();
}

std::string EmbeddedServer::defaultExecutable() {
    return ZINTRA_SERVER_EXECUTABLE;
}

std::string EmbeddedServer::url() const {
    return "http://127.0.0.1:" + std::to_string(config_.port);
}

// libcurl, which the app loads anyway, so that starting the app links no HTTP library of its
// own for one request.
bool EmbeddedServer::probe(int port, std::chrono::milliseconds timeout) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return false;
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/api/server.php";
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // Keeps a proxy named in the environment from being asked for a loopback address.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Stops libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepProbeReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_global_cleanup();
    // Another program could answer 200 on this port too, so the body must name the server. The
    // text is matched exactly: a space after the colon in the JSON would make the probe fail.
    return result == CURLE_OK && status == 200 &&
           reply.find("\"server\":\"zintra-server\"") != std::string::npos;
}

bool EmbeddedServer::start(std::string& error) {
    if (child_ > 0) {
        return true;
    }
    // Port 0 names no server that could be probed, so it goes straight to a new child.
    if (config_.port != 0 && probe(config_.port, std::chrono::milliseconds(500))) {
        engine::logf("EmbeddedServer: using the server already running on %s", url().c_str());
        return true;
    }
    return spawnChild(error);
}

bool EmbeddedServer::spawnChild(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(config_.dataDir, ec);
    const std::filesystem::path data(config_.dataDir);
    const std::string executable =
        config_.executable.empty() ? defaultExecutable() : config_.executable;
    std::vector<std::string> args = {executable,
                                     "--port",
                                     std::to_string(config_.port),
                                     "--host",
                                     "127.0.0.1",
                                     "--db",
                                     (data / "zintra-server.sqlite").string()};
    if (!config_.contentDir.empty()) {
        args.insert(args.end(), {"--content", config_.contentDir});
    }
    args.insert(args.end(), config_.extraArgs.begin(), config_.extraArgs.end());
    // Both pointer arrays are built before the fork, because allocating in the child could hang on
    // a lock another thread held. They point into `args` and `environment`, which must not change
    // from here on; execve needs the closing null.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = childEnvironment();
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string logPath = (data / "zintra-server.log").string();

    int pipeFds[2];
    // Close-on-exec removes both original pipe ends from the child at exec; only the copy made by
    // dup2 as its stdout remains.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "cannot create a pipe for the server";
        return false;
    }
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    // The death signal set in the child follows the thread that forks, not the whole process, so
    // the thread calling `start` must live as long as the server should.
    const pid_t pid = fork();
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come; a
        // changed parent id shows it.
        if (getppid() != parent) {
            _exit(127);
        }
        const int nullFd = open("/dev/null", O_RDONLY);
        dup2(nullFd, STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(logFd >= 0 ? logFd : nullFd, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which sees the pipe close.
        _exit(127);
    }
    // While the parent held this end open, a child that died early would give no end of file, and
    // the wait would last until the deadline.
    close(pipeFds[1]);
    if (logFd >= 0) {
        close(logFd);
    }
    if (pid < 0) {
        close(pipeFds[0]);
        error = "cannot start " + executable;
        return false;
    }
    // Set before the wait, so that `stop` can end a child that never gets ready.
    child_ = pid;
    const bool ready = waitForReadyLine(pipeFds[0], error);
    close(pipeFds[0]);
    if (!ready) {
        stop();
        return false;
    }
    engine::logf("EmbeddedServer: started zintra-server on %s", url().c_str());
    return true;
}

// The line may arrive in pieces, so they are gathered until a newline comes. The time left is
// worked out anew on each turn, so neither signals nor partial reads extend the deadline.
bool EmbeddedServer::waitForReadyLine(int readFd, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + config_.readyTimeout;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "the server did not get ready in time (see zintra-server.log)";
            return false;
        }
        pollfd fd{readFd, POLLIN, 0};
        const int polled = poll(&fd, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        // After a timeout the next turn finds no time left and sets the error there.
        if (polled <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t got = read(readFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file: the child's stdout was closed before a full line came, as when execve
        // fails.
        if (got <= 0) {
            error = "the server stopped before it was ready (see zintra-server.log)";
            return false;
        }
        line.append(buffer, static_cast<size_t>(got));
    }
    if (line.rfind(kReadyPrefix, 0) != 0) {
        error = "the server printed no ready line";
        return false;
    }
    if (config_.port == 0) {
        // Any free port was asked for: the ready line names the one taken.
        const size_t colon = line.rfind(':', line.find('\n'));
        // Takes the last colon before the newline, and atoi stops at the first character that is
        // no digit: a line ending in ":40123" gives 40123. Storing it in `config_` makes `url` and
        // a later `start` use the real port; no colon gives 0 and so the error below.
        config_.port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        if (config_.port <= 0) {
            error = "the server's ready line names no port";
            return false;
        }
    }
    return true;
}

// Does nothing without a child, so calling it before the destructor does is fine. Blocks for about
// three seconds at most while the child handles SIGTERM.
void EmbeddedServer::stop() {
    if (child_ <= 0) {
        return;
    }
    kill(child_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    // 0 means the child still runs; its process id or an error ends the loop.
    while (waitpid(child_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child_, SIGKILL);
            // SIGKILL cannot be caught, so this wait may block; it also reaps the child, which
            // would otherwise stay a zombie.
            waitpid(child_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once reaped, the id may be given to another process, which a second `stop` must not signal.
    child_ = -1;
}

}  // namespace server
