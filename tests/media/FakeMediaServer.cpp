/*
 * A small HTTP server on the loopback interface that serves files from memory and can misbehave in
 * a chosen way for each path. One thread accepts connections and answers them one after another,
 * each with a single reply before closing. The file table and the request log are shared with the
 * test's thread under one mutex, which is not held while a reply is sent.
 */
#include "FakeMediaServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// send may take only part of the data, so it is repeated until nothing is left. MSG_NOSIGNAL turns
// a connection closed by the client into an error return instead of a SIGPIPE that would end the
// test process.
bool sendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads byte by byte so that nothing beyond the blank line is consumed. If the client closes
// early, the part received so far is returned.
std::string readHead(int socket) {
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(socket, &c, 1, 0) == 1) {
        head += c;
    }
    return head;
}

// Header names are compared without regard to case, and the colon is part of the comparison, so
// "Range" does not match "Range-Unit:". A missing header and an empty one both give "".
std::string headerValue(const std::string& head, const std::string& name) {
    std::istringstream lines(head);
    std::string line;
    while (std::getline(lines, line)) {
        if (strncasecmp(line.c_str(), (name + ":").c_str(), name.size() + 1) == 0) {
            std::string value = line.substr(name.size() + 1);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r ") + 1);
            return value;
        }
    }
    return "";
}

}  // namespace

// The address leaves the port at 0, so the system picks a free one and getsockname reads it back
// for url(). Listening starts before the thread does, so a client can connect as soon as the
// constructor returns.
FakeMediaServer::FakeMediaServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// The order matters: the flag ends the loop, release() wakes a reply that is stalled, and only
// then can join return. The listener is closed after the join, so the thread never polls a
// descriptor that has been closed.
FakeMediaServer::~FakeMediaServer() {
    stopping_ = true;
    release();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

void FakeMediaServer::addFile(const std::string& path, std::vector<char> body, Behaviour behaviour,
                              bool healsAfterFirstRequest) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding a path again replaces the whole entry, including the ranges recorded for it.
    files_[path] = File{std::move(body), behaviour, healsAfterFirstRequest, {}};
}

void FakeMediaServer::setBehaviour(const std::string& path, Behaviour behaviour) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path].behaviour = behaviour;
}

// The flag stays set, so a stall requested after this call no longer waits.
void FakeMediaServer::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        releasedFlag_ = true;
    }
    released_.notify_all();
}

std::string FakeMediaServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> FakeMediaServer::rangesAsked(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = files_.find(path);
    return it == files_.end() ? std::vector<std::string>{} : it->second.ranges;
}

// One range is recorded per request, an empty one when no Range header came, so the list's length
// is the count. rangesAsked takes the mutex itself; locking it here as well would deadlock.
int FakeMediaServer::requestCount(const std::string& path) const {
    return static_cast<int>(rangesAsked(path).size());
}

std::vector<std::string> FakeMediaServer::requestOrder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
}

void FakeMediaServer::serve() {
    while (!stopping_) {
        pollfd poller{listener_, POLLIN, 0};
        // The 50 ms limit lets the loop look at stopping_ even when no client connects.
        if (::poll(&poller, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        handle(client);
        ::close(client);
    }
}

void FakeMediaServer::handle(int client) {
    const std::string head = readHead(client);
    std::istringstream requestLine(head);
    std::string method, path;
    requestLine >> method >> path;
    const std::string range = headerValue(head, "Range");

    File file;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        order_.push_back(path);
        const auto it = files_.find(path);
        if (it != files_.end()) {
            it->second.ranges.push_back(range);
            // The copy is taken before the entry heals, so this request still meets the faulty
            // behaviour and the next one gets the normal reply. It also lets the reply be sent
            // without the lock.
            file = it->second;
            known = true;
            if (it->second.healsAfterFirstRequest) {
                it->second.behaviour = Behaviour::Normal;
            }
        }
    }
    // `size` is the length announced and `sendSize` the number of bytes really sent; a smaller
    // `sendSize` makes a broken-off reply. Only body bytes of replies that were sent without an
    // error are counted.
    const auto reply = [&](const std::string& status, const std::string& extra, const char* body,
                           size_t size, size_t sendSize) {
        std::string response = "HTTP/1.1 " + status +
                               "\r\nContent-Length: " + std::to_string(size) +
                               "\r\nConnection: close\r\n" + extra + "\r\n";
        if (sendAll(client, response.data(), response.size()) && sendAll(client, body, sendSize)) {
            bodyBytes_ += sendSize;
        }
    };
    if (!known) {
        const std::string page = "<html><body>Not found</body></html>";
        reply("404 Not Found", "Content-Type: text/html\r\n", page.data(), page.size(),
              page.size());
        return;
    }
    const auto& body = file.body;
    const size_t total = body.size();
    switch (file.behaviour) {
        case Behaviour::ServerError: {
            const std::string page = "<html><body>Internal error</body></html>";
            reply("500 Internal Server Error", "Content-Type: text/html\r\n", page.data(),
                  page.size(), page.size());
            return;
        }
        case Behaviour::HtmlPage: {
            const std::string page = "<!DOCTYPE html><html><body>Try later</body></html>";
            reply("200 OK", "Content-Type: text/html; charset=utf-8\r\n", page.data(), page.size(),
                  page.size());
            return;
        }
        case Behaviour::IgnoreRange:
            reply("200 OK", "", body.data(), total, total);
            return;
        case Behaviour::StallHalfway:
        case Behaviour::DropHalfway: {
            // A 900-byte file is announced as 900 bytes, but 450 are sent. A drop then closes the
            // connection at once, while a stall keeps it open until release(), holding up other
            // clients meanwhile.
            reply("200 OK", "", body.data(), total, total / 2);
            if (file.behaviour == Behaviour::StallHalfway) {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait(lock, [this] { return releasedFlag_; });
            }
            return;
        }
        default:
            break;
    }
    size_t start = 0;
    if (range.rfind("bytes=", 0) == 0) {
        // Parsing stops at the dash, so "bytes=300-" gives 300; an end position in the request is
        // ignored.
        start = std::strtoull(range.c_str() + 6, nullptr, 10);
    }
    if (file.behaviour == Behaviour::WrongRange && !range.empty()) {
        // The reply is still a 206, but it starts at byte 0 whatever was asked.
        start = 0;
    } else if (range.empty()) {
        reply("200 OK", "", body.data(), total, total);
        return;
    }
    // For 900 bytes the last valid start is 899; a client that already has all 900 and asks from
    // there gets a 416 with the total.
    if (start >= total || file.behaviour == Behaviour::RefuseRange) {
        reply("416 Range Not Satisfiable",
              "Content-Range: bytes */" + std::to_string(total) + "\r\n", "", 0, 0);
        return;
    }
    // A short range leaves out the last byte: from 300 of 900 it sends 599 bytes, labelled
    // 300-898/900. When just one byte remains it is sent, so the range is never empty.
    const size_t end =
        file.behaviour == Behaviour::ShortRange && total - start > 1 ? total - 1 : total;
    const size_t size = end - start;
    reply("206 Partial Content",
          "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(end - 1) + "/" +
              std::to_string(total) + "\r\n",
          body.data() + start, size, size);
}
