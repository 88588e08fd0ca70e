#pragma once

#include <memory>
#include <string>

#include "server/core/ServerOptions.h"
#include "server/core/ServerSettings.h"

namespace server {

// The reference content server: the app's HTTP API over a course folder, with users,
// sessions, results and feedback in SQLite, media with byte ranges, optional TLS and fault
// injection.
//
// Use: `start` (opens the database, binds, loads the course), then `run` on some thread until
// `stop` is called from any other thread. The object must outlive `run`.
class ContentServer {
public:
    ContentServer(ServerOptions options, ServerSettings settings);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // False with `error` set when the database, the address, the TLS files, the fault rules or
    // the course cannot be used.
    bool start(std::string& error);
    // "http://HOST:PORT" (https with TLS), valid after `start`.
    std::string url() const;
    int port() const;
    // Serves until `stop`. False when the server could not serve.
    bool run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
