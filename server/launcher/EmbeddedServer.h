#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace server {

// The app's bundled content server: `zintra` without --server runs `zintra-server` as a child
// process on a fixed loopback port, so that cached documents and media URLs stay valid from
// one run to the next.
//
// `start` first probes the port ("/api/server.php"): when a reference server already answers
// there it is used as it is and nothing is started. Otherwise it starts the child with its
// database in the data folder and its log of this run in "zintra-server.log" there, and waits
// (bounded) for the child's ready line. The child is stopped (SIGTERM, then SIGKILL) by `stop` or
// the destructor, and also gets SIGTERM if this process dies first.
//
// The settings the server shares with the app (encryption_key, signature_salt, captcha_answer)
// are handed to the child from this process's engine::BuildSettings through its environment
// (ZINTRA_<KEY>), not its command line, so both sides agree even after `--set` overrides.
//
// Main thread (or any one thread); `start` blocks for at most the ready timeout.
//
// Example:
//   server::EmbeddedServer embedded({.port = 18734, .dataDir = writablePath});
//   std::string error;
//   if (embedded.start(error)) baseUrl = embedded.url();
class EmbeddedServer {
public:
    struct Config {
        int port = 18734;                    // the setting "embedded_server_port"; 0: any free one
        std::string dataDir;                 // created when missing; holds the database and the log
        std::string executable;              // empty: the zintra-server built with this project
        std::string contentDir;              // empty: the server's default (the sample course)
        std::vector<std::string> extraArgs;  // more server options, e.g. {"--set", "k=v"}
        std::chrono::milliseconds readyTimeout{10000};
    };

    explicit EmbeddedServer(Config config);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // True when a server answers at url(); false with `error` set otherwise (the port belongs
    // to another program, the executable cannot run, no ready line in time).
    bool start(std::string& error);
    // "http://127.0.0.1:PORT" (with port 0, the port taken once `start` succeeded).
    std::string url() const;
    // True while a child started by this object runs (false when an existing one was reused).
    bool ownsProcess() const { return child_ > 0; }
    void stop();

    // The zintra-server executable built with this project.
    static std::string defaultExecutable();
    // Whether a reference server answers "/api/server.php" on this loopback port.
    static bool probe(int port, std::chrono::milliseconds timeout);

private:
    bool spawnChild(std::string& error);
    bool waitForReadyLine(int readFd, std::string& error);

    Config config_;
    pid_t child_ = -1;
};

}  // namespace server
