#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "server/http/Transport.h"

namespace server {

// An open file that replies send from (closed with its last holder). Any thread.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The bytes of a connection's reply still to be sent, in order: bytes in memory, and ranges of
// files read only as the socket takes them (so a large file costs one chunk of memory, however
// slowly the client reads). Used by one thread at a time.
class ReplyQueue {
public:
    void append(const char* data, size_t size);
    void appendFile(std::shared_ptr<const OpenFile> file, uint64_t offset, uint64_t length);
    bool empty() const { return segments_.empty(); }
    // Bytes held in memory, not yet sent.
    uint64_t inMemory() const { return inMemory_; }
    // Sends what the socket takes now and adds the count to `sent`: Ok when all is sent,
    // WouldBlock when the socket is full, Closed when the peer went away or a file read failed.
    Transport::Status send(Transport& transport, uint64_t& sent);
    void clear();

private:
    struct Segment {
        std::string bytes;  // in memory (of a file: its next chunk)
        size_t at = 0;      // sent of `bytes`
        std::shared_ptr<const OpenFile> file;
        uint64_t offset = 0;  // of the file's bytes still to read
        uint64_t length = 0;
    };
    bool refill(Segment& segment);

    std::deque<Segment> segments_;
    uint64_t inMemory_ = 0;
};

}  // namespace server
