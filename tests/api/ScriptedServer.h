#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A loopback HTTP server on an ephemeral port that answers each path as the test scripts it:
// queued replies first, in order, then the path's standing reply, else 404. Records every
// request (path with query) in arrival order. Requests are served on the server's threads.
class ScriptedServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // "http://127.0.0.1:<port>" (no trailing "/").
    std::string baseUrl() const;
    // The reply for every request of `path` once the queued ones are used up.
    void setReply(const std::string& path, Reply reply);
    void setReply(const std::string& path, const std::string& jsonBody) {
        setReply(path, Reply{200, jsonBody, "application/json"});
    }
    // One reply for the next request of `path`, ahead of the standing reply.
    void queueReply(const std::string& path, Reply reply);

    // Every request as "path" or "path?query", oldest first.
    std::vector<std::string> requests() const;
    size_t requestCount() const;
    void clearRequests();

private:
    Reply replyFor(const std::string& path);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Reply>> queued_;
    std::map<std::string, Reply> standing_;
    std::vector<std::string> requests_;
};
