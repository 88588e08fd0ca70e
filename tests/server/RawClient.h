#pragma once

#include <chrono>
#include <string>

namespace server_testing {

// A plain TCP connection to a loopback server, for what no HTTP library sends: bytes dripped
// one at a time, pipelined requests, malformed heads. Every wait has a bound.
class RawClient {
public:
    // `sourceAddress`: connect from this loopback address (e.g. "127.0.0.2"), as another client.
    // `receiveBuffer` > 0: the socket's receive buffer, so that a client that does not read
    // stops the server's sending soon.
    explicit RawClient(int port, const std::string& sourceAddress = "", int receiveBuffer = 0);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False when the server has closed the connection (or it was never open).
    bool send(const std::string& bytes);
    // Reads what arrives within `limit`; true when the server closed the connection by then.
    bool readUntilClosed(std::chrono::milliseconds limit);
    // Reads until `count` whole replies (heads with their Content-Length bodies) have come, the
    // connection closed or `limit` passed; whether they came.
    bool readReplies(size_t count, std::chrono::milliseconds limit);
    // Everything read so far.
    const std::string& received() const { return received_; }
    // Reads what is there now without waiting; true when the server has closed the connection.
    bool pollClosed();
    // Reads at most `bytes`, waiting at most `limit` for them; false when the connection closed.
    // A slow reader's step (what it reads is not kept).
    bool readAtMost(size_t bytes, std::chrono::milliseconds limit);
    // Waits at most `limit` until the server has sent something (left unread).
    bool waitForData(std::chrono::milliseconds limit);

private:
    // One read, waiting at most `limit`; false when the connection closed.
    bool readOnce(std::chrono::milliseconds limit);

    int fd_ = -1;
    bool closed_ = false;
    std::string received_;
};

// The port of a "http://host:port" URL.
int portOf(const std::string& url);

// The statuses of the replies in `bytes`, in order.
std::string replyStatuses(const std::string& bytes);

}  // namespace server_testing
