#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace testing_support {

// An HTTP (or, with a certificate, HTTPS) server on 127.0.0.1 and an ephemeral port, serving
// from its own thread. Register routes on `routes()` before `start()`; the destructor stops
// the server (handlers still blocked must have been released by then).
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    LoopbackHttpServer(const std::string& certificatePath, const std::string& keyPath);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& routes() { return *server_; }
    // False when no port could be bound.
    bool start();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https for a TLS server).
    std::string url(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace testing_support
