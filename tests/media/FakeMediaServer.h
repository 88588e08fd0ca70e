#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP/1.1 server for download tests that answers exactly as told, one connection
// at a time ("Connection: close"). Files are served with byte ranges unless a path's behaviour
// says otherwise.
class FakeMediaServer {
public:
    enum class Behaviour {
        Normal,        // 200 whole, or 206 for a range, 416 past the end
        IgnoreRange,   // always 200 with the whole file
        WrongRange,    // 206 that always starts at byte 0
        ServerError,   // 500 with an HTML page
        HtmlPage,      // 200 with an HTML error page instead of the file (ranges ignored)
        StallHalfway,  // sends half the body, then waits for release() and closes
        DropHalfway,   // sends half the body and closes the connection
        ShortRange,    // 206 whose range and body stop a byte short of the file's end
        RefuseRange,   // 416 for any range, even one inside the file
    };

    FakeMediaServer();
    ~FakeMediaServer();

    // `healsAfterFirstRequest`: the behaviour holds for the first request only, then Normal (a
    // fault that passes, without a race between the test and the client's retry).
    void addFile(const std::string& path, std::vector<char> body,
                 Behaviour behaviour = Behaviour::Normal, bool healsAfterFirstRequest = false);
    void setBehaviour(const std::string& path, Behaviour behaviour);
    // Lets stalled replies finish (close their connections).
    void release();

    std::string url(const std::string& path) const;
    // Every request's Range header ("" when none), in order.
    std::vector<std::string> rangesAsked(const std::string& path) const;
    int requestCount(const std::string& path) const;
    // Paths of every request, in arrival order.
    std::vector<std::string> requestOrder() const;
    // Bytes of bodies sent, over all requests.
    uint64_t bodyBytesSent() const { return bodyBytes_.load(); }

private:
    struct File {
        std::vector<char> body;
        Behaviour behaviour = Behaviour::Normal;
        bool healsAfterFirstRequest = false;
        std::vector<std::string> ranges;
    };

    void serve();
    void handle(int client);

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> bodyBytes_{0};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasedFlag_ = false;
    std::map<std::string, File> files_;
    std::vector<std::string> order_;
};
