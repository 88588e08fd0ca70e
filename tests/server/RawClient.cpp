/*
 * Drives a blocking IPv4 socket by hand, with a poll before each receive to bound the wait. Reads
 * that are kept go through one step that appends to a shared buffer, and replies are counted by
 * parsing that buffer again from its start. A failed setup leaves the descriptor at -1, and an end
 * of stream or a socket error sets a closed flag that is not cleared again, so later calls return
 * early.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace server_testing {

namespace {

using Clock = std::chrono::steady_clock;

// Replies in `bytes`: counts whole ones (head and Content-Length body) and lists their statuses.
size_t countReplies(const std::string& bytes, std::string* statuses) {
    size_t count = 0;
    size_t at = 0;
    while (true) {
        // Stops at the first reply that is unfinished or does not start like one, so a partial
        // tail is not counted.
        const size_t headEnd = bytes.find("\r\n\r\n", at);
        if (headEnd == std::string::npos || bytes.compare(at, 5, "HTTP/") != 0) {
            return count;
        }
        const std::string head = bytes.substr(at, headEnd - at);
        // A reply without the header counts as having no body.
        size_t length = 0;
        for (const std::string name : {"Content-Length: ", "content-length: "}) {
            const size_t found = head.find(name);
            if (found != std::string::npos) {
                length = std::stoul(head.substr(found + name.size()));
            }
        }
        // The 4 is the blank line's CRLFCRLF. For "HTTP/1.1 200 OK", "Content-Length: 2" and body
        // "hi", headEnd is 34 and end is 40.
        const size_t end = headEnd + 4 + length;
        if (end > bytes.size()) {
            return count;
        }
        if (statuses) {
            *statuses += (statuses->empty() ? "" : " ") + head.substr(9, 3);
        }
        ++count;
        at = end;
    }
}

}  // namespace

RawClient::RawClient(int port, const std::string& sourceAddress, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && receiveBuffer > 0) {
        // Set before connecting, because TCP settles its window scaling during the handshake.
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    if (fd_ >= 0 && !sourceAddress.empty()) {
        // The port stays 0, so the system picks a free one.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool RawClient::send(const std::string& bytes) {
    if (fd_ < 0 || closed_) {
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// A timeout also returns true, so callers that loop must keep their own deadline.
bool RawClient::readOnce(std::chrono::milliseconds limit) {
    pollfd fd{fd_, POLLIN, 0};
    const int polled = poll(&fd, 1, static_cast<int>(limit.count()));
    if (polled <= 0) {
        return true;
    }
    char buffer[16 * 1024];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // Zero is the peer's orderly close and a negative value an error; both end the connection
    // here.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    received_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool RawClient::pollClosed() {
    if (fd_ < 0 || closed_) {
        return true;
    }
    // Takes one buffer at most, so a close queued behind more data shows up on a later call.
    readOnce(std::chrono::milliseconds(0));
    return closed_;
}

bool RawClient::readAtMost(size_t bytes, std::chrono::milliseconds limit) {
    if (fd_ < 0 || closed_) {
        return false;
    }
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(limit.count())) <= 0) {
        return true;
    }
    char buffer[16 * 1024];
    // Asking for few bytes leaves the rest in the kernel's buffer, which keeps the server's
    // sending held back.
    const ssize_t n = recv(fd_, buffer, std::min(bytes, sizeof buffer), 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    return true;
}

bool RawClient::waitForData(std::chrono::milliseconds limit) {
    pollfd fd{fd_, POLLIN, 0};
    return fd_ >= 0 && poll(&fd, 1, static_cast<int>(limit.count())) > 0;
}

bool RawClient::readUntilClosed(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (fd_ >= 0 && !closed_ && Clock::now() < deadline) {
        // Each pass gets the time that remains, so dripping data cannot stretch the total wait.
        readOnce(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    return fd_ < 0 || closed_;
}

bool RawClient::readReplies(size_t count, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (countReplies(received_, nullptr) < count && fd_ >= 0 && !closed_ &&
           Clock::now() < deadline) {
        readOnce(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    // Counted again because the last read may have brought the final reply and the loop may have
    // ended on a close.
    return countReplies(received_, nullptr) >= count;
}

int portOf(const std::string& url) {
    // The last colon is the one before the port, not the one after the scheme.
    return std::stoi(url.substr(url.rfind(':') + 1));
}

std::string replyStatuses(const std::string& bytes) {
    std::string statuses;
    countReplies(bytes, &statuses);
    return statuses;
}

}  // namespace server_testing
