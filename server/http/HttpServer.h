#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

// The server's connection layer under cpp-httplib's routing and request processing. Routes are
// registered on it as on any httplib::Server (Get, Post, set_logger, ...); `listenOn` and
// `serve` replace httplib's own listen loop, whose workers sit in every connection from accept
// to close.
//
// Here one event-loop thread (the caller of `serve`) owns every connection and reads requests
// without blocking; only a complete request (head and body) goes to a worker, which processes it
// and sends what the socket takes of the reply, then hands the connection back with the rest,
// which the event loop sends as the client reads (files as ranges read chunk by chunk). So:
// - slow clients cost a connection but no worker, and each request must arrive whole within its
//   deadline (`headDeadline` for the head, plus `bodyBytesPerSecond` for the body), or it is
//   answered 408 and closed;
// - slow readers hold no worker either: while a reply waits for its client nothing more is read
//   from that connection, and a reply not taken at `minSendBytesPerSecond` (SendPace.h) closes
//   it;
// - idle keep-alive connections hold no worker, and `shutdown` closes them at once;
// - one client address holds at most `connectionsPerClient` connections (beyond, a new one is
//   closed at once), and at `maxConnections` the address holding the most gives one up: its
//   oldest that has not finished a first request, else its longest idle one (never one a
//   worker has);
// - bodies above `spoolAboveBytes` go to an unlinked file in `spoolDir` as they arrive, at most
//   `uploadsInFlight` at a time and `uploadsPerClient` per client address (503 and 429
//   otherwise); a Content-Length above `maxBodyBytes` answers 413 before any body is read;
// - chunked bodies are kept in memory, at most `spoolAboveBytes` of them still coded (413
//   beyond);
// - pipelined requests are answered in order.
// Request heads are checked strictly first (RequestFramer.h).
//
// Threads: routes run on the workers. `shutdown` may be called from any thread, also before
// `serve`; `serve` then returns at once. Requests being processed finish first.
class HttpServer : public httplib::Server {
public:
    struct Limits {
        int workers = 0;  // 0: one per core
        std::chrono::milliseconds headDeadline{10000};
        uint64_t bodyBytesPerSecond = 64 * 1024;
        std::chrono::milliseconds idleTimeout{5000};
        // A reply the client does not take at `minSendBytesPerSecond` over each `sendWindow` is
        // given up and its connection closed; at most `replyBufferBytes` of it are held in
        // memory (beyond that the worker waits for the client).
        std::chrono::milliseconds sendWindow{10000};
        uint64_t minSendBytesPerSecond = 1024;
        uint64_t replyBufferBytes = 4 * 1024 * 1024;
        // The next request of a connection is read only once the kernel holds at most this
        // much of its replies unsent: a client that pipelines and does not read stops being
        // read.
        size_t queuedReplyBytes = 64 * 1024;
        size_t maxConnections = 1024;
        size_t connectionsPerClient = 256;
        size_t maxRequestsPerConnection = 1000;
        uint64_t maxBodyBytes = 10 * 1024 * 1024;
        uint64_t spoolAboveBytes = 256 * 1024;
        size_t uploadsInFlight = 8;
        size_t uploadsPerClient = 2;
        std::string spoolDir;  // empty: the system's temporary folder
    };

    explicit HttpServer(const Limits& limits);
    ~HttpServer() override;

    // Serve HTTPS with these PEM files; before `listenOn`. False with `error` set.
    bool useTls(const std::string& certFile, const std::string& keyFile, std::string& error);
    // Binds and listens; port 0 takes any free one. The port, or -1.
    int listenOn(const std::string& host, int port);
    // Runs the event loop until `shutdown`. False when it could not run (nothing bound).
    bool serve();
    void shutdown();

private:
    struct Connection;
    struct Finished {
        Connection* connection;
        bool keep;
    };

    void workerLoop();
    // With `mutex_` held: whether to wake a worker for a queued request (one is idle and no
    // wake is under way); marks the wake as under way.
    bool takeWake();
    void process(Connection& connection);

    void accept();
    void onEvent(Connection& connection);
    void readRequest(Connection& connection);
    // Lingering: reads and drops what the client still sends; closes at its end.
    void discardInput(Connection& connection);
    // Called when bytes came or a connection came back: frames, spools, dispatches.
    void advance(Connection& connection);
    void dispatch(Connection& connection);
    void finish(const Finished& finished);
    void answerAndClose(Connection& connection, int status);
    void closeConnection(Connection& connection);
    // The reply is out, or the rest of it waits for the client; then the next request.
    void replied(Connection& connection, bool keep);
    void sendReply(Connection& connection);
    void sweep();
    // Closes one connection of the client address holding the most, for a new one; false when
    // none can go.
    bool evictOne();
    void forget(Connection& connection);
    void watch(Connection& connection, bool add);
    void releaseUpload(Connection& connection);
    std::chrono::steady_clock::time_point bodyDeadline(const Connection& connection) const;

    Limits limits_;
    void* tls_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int epollFd_;
    int wakeFd_;
    std::atomic<bool> stopping_{false};

    // Event-loop thread only.
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<Connection>> closed_;
    size_t busy_ = 0;
    size_t writing_ = 0;  // connections whose reply waits for the client
    std::map<std::string, size_t> connectionsByClient_;
    size_t uploads_ = 0;
    std::map<std::string, size_t> uploadsByClient_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<Connection*> ready_;
    std::vector<Finished> finished_;
    size_t idleWorkers_ = 0;      // waiting for work
    bool wakePending_ = false;    // a worker was woken and has not yet looked at `ready_`
    bool loopSignalled_ = false;  // the loop was woken for `finished_` and has not yet taken it
    bool workersStop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace server
