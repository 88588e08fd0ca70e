#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/http/ReplyQueue.h"
#include "server/http/Transport.h"

namespace server {

// What cpp-httplib's request processing reads and writes for one request: the request as the
// connection layer framed it (head text, then the body from memory or from a spool file), and
// the connection to answer on. The reply goes into the connection's ReplyQueue and out as far
// as the socket takes it without waiting; what is left when processing ends is the event
// loop's to send. Only while more than `bufferBytes` of a reply are held in memory does the
// worker wait for the client, and then at the pace of SendPace. One thread.
class RequestStream : public httplib::Stream {
public:
    struct Peer {
        std::string remoteAddress;
        int remotePort = 0;
        std::string localAddress;
        int localPort = 0;
    };
    struct SendLimits {
        uint64_t bufferBytes = 4 * 1024 * 1024;
        std::chrono::milliseconds window{10000};
        uint64_t minBytesPerSecond = 1024;
    };

    // `spoolFd` >= 0: the body is that file's first `bodyLength` bytes; else `memoryBody`.
    RequestStream(Transport& transport, const Peer& peer, const std::string& head,
                  std::string_view memoryBody, int spoolFd, uint64_t bodyLength,
                  const SendLimits& limits, ReplyQueue& reply);
    ~RequestStream() override;

    // The stream of the request this thread is processing, or null.
    static RequestStream* current();

    bool is_readable() const override;
    bool is_writable() const override { return !failed_; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return transport_.fd(); }

    // Queues `length` bytes of `file` from `offset` as the next bytes of the reply, read only
    // as they are sent. Returns the bytes to hand to httplib's sink for them (`write` knows
    // them and adds nothing), so that its count of the body stays right.
    const char* queueFile(std::shared_ptr<const OpenFile> file, uint64_t offset, uint64_t length);

    // Sends what the socket takes now; false when the connection failed.
    bool flush();

private:
    bool sendNow();
    // Waits, at the least pace, until at most `bufferBytes` are held in memory.
    bool waitForRoom();

    Transport& transport_;
    const Peer& peer_;
    const std::string& head_;
    std::string_view memoryBody_;
    int spoolFd_;
    uint64_t bodyLength_;
    uint64_t position_ = 0;  // in head + body
    SendLimits limits_;
    ReplyQueue& reply_;
    bool failed_ = false;
};

// Sets `res` to send `length` bytes of `file` from `offset` as its body, of `contentType`:
// through the connection layer straight from the file; elsewhere read in chunks.
void setFileContent(httplib::Response& res, std::shared_ptr<const OpenFile> file, uint64_t offset,
                    uint64_t length, const std::string& contentType);

}  // namespace server
