#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/http/Transport.h"

namespace server {

// What cpp-httplib's request processing reads and writes for one request: the request as the
// connection layer framed it (head text, then the body from memory or from a spool file), and
// the connection to answer on. Replies are buffered and go out in as few writes as possible;
// `flush` sends the rest. One thread.
class RequestStream : public httplib::Stream {
public:
    struct Peer {
        std::string remoteAddress;
        int remotePort = 0;
        std::string localAddress;
        int localPort = 0;
    };

    // `spoolFd` >= 0: the body is that file's first `bodyLength` bytes; else `memoryBody`.
    RequestStream(Transport& transport, const Peer& peer, const std::string& head,
                  std::string_view memoryBody, int spoolFd, uint64_t bodyLength,
                  std::chrono::milliseconds writeStall);

    bool is_readable() const override;
    bool is_writable() const override { return !failed_; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return transport_.fd(); }

    // Sends what is buffered; false when the connection failed.
    bool flush();

private:
    Transport& transport_;
    const Peer& peer_;
    const std::string& head_;
    std::string_view memoryBody_;
    int spoolFd_;
    uint64_t bodyLength_;
    uint64_t position_ = 0;  // in head + body
    std::chrono::milliseconds writeStall_;
    std::string output_;
    bool failed_ = false;
};

}  // namespace server
