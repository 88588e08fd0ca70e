#include "ScriptedServer.h"

#include <httplib.h>

#include <stdexcept>

ScriptedServer::ScriptedServer() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::string target = request.path;
        // Keep the query exactly as the client wrote it.
        if (const auto question = request.target.find('?'); question != std::string::npos) {
            target += request.target.substr(question);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(target);
        }
        const Reply reply = replyFor(request.path);
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType);
    });
    // Without it, a reply written in two pieces waits for the delayed ACK (about 40 ms).
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

ScriptedServer::~ScriptedServer() {
    server_->stop();
    thread_.join();
}

std::string ScriptedServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ScriptedServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    standing_[path] = std::move(reply);
}

void ScriptedServer::queueReply(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_[path].push_back(std::move(reply));
}

ScriptedServer::Reply ScriptedServer::replyFor(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& queue = queued_[path];
    if (!queue.empty()) {
        Reply reply = queue.front();
        queue.pop_front();
        return reply;
    }
    const auto it = standing_.find(path);
    return it == standing_.end() ? Reply{404, "not found", "text/plain"} : it->second;
}

std::vector<std::string> ScriptedServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t ScriptedServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

void ScriptedServer::clearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}
