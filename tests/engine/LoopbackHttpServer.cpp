#include "LoopbackHttpServer.h"

namespace testing_support {

LoopbackHttpServer::LoopbackHttpServer()
    : server_(std::make_unique<httplib::Server>()), scheme_("http") {}

LoopbackHttpServer::LoopbackHttpServer(const std::string& certificatePath,
                                       const std::string& keyPath)
    : server_(std::make_unique<httplib::SSLServer>(certificatePath.c_str(), keyPath.c_str())),
      scheme_("https") {}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool LoopbackHttpServer::start() {
    if (!server_->is_valid()) {
        return false;
    }
    // Headers and body go out in separate writes; without this the body waits for the
    // client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        return false;
    }
    // The socket already listens; connections made before the loop runs wait in its backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
