/*
 * Sends a reply in order from a queue of segments, each holding either bytes in memory or a range
 * of a file. Queuing a file range reads nothing; `send` loads it through `refill`, one chunk at a
 * time, and only once the chunk before it is out. When the socket is full `send` returns, and the
 * front segment keeps its position for the next call.
 */
#include "server/http/ReplyQueue.h"

#include <unistd.h>

#include <algorithm>

namespace server {

namespace {

constexpr uint64_t kFileChunk = 64 * 1024;

}  // namespace

OpenFile::~OpenFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void ReplyQueue::append(const char* data, size_t size) {
    if (size == 0) {
        return;
    }
    // A file segment uses `bytes` as its read buffer, so bytes that follow a file start a segment
    // of their own; otherwise they join the last one.
    if (segments_.empty() || segments_.back().file) {
        segments_.emplace_back();
    }
    segments_.back().bytes.append(data, size);
    inMemory_ += size;
}

void ReplyQueue::appendFile(std::shared_ptr<const OpenFile> file, uint64_t offset,
                            uint64_t length) {
    if (length == 0) {
        return;
    }
    Segment segment;
    segment.file = std::move(file);
    segment.offset = offset;
    segment.length = length;
    segments_.push_back(std::move(segment));
}

bool ReplyQueue::refill(Segment& segment) {
    const size_t want = static_cast<size_t>(std::min(kFileChunk, segment.length));
    segment.bytes.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(segment.file->fd(), segment.bytes.data() + got, want - got,
                                static_cast<off_t>(segment.offset + got));
        if (n <= 0) {
            return false;  // the file shrank or cannot be read: the reply cannot be completed
        }
        got += static_cast<size_t>(n);
    }
    // `offset` and `length` move when bytes are read, not when they are sent: a range of 150000
    // loads 65536, 65536, then 18928. A `length` of 0 thus means all is read, though perhaps not
    // yet sent.
    segment.at = 0;
    segment.offset += want;
    segment.length -= want;
    inMemory_ += want;
    return true;
}

Transport::Status ReplyQueue::send(Transport& transport, uint64_t& sent) {
    while (!segments_.empty()) {
        Segment& segment = segments_.front();
        if (segment.at == segment.bytes.size()) {
            if (segment.length == 0) {
                segments_.pop_front();
                continue;
            }
            inMemory_ -= segment.bytes.size();
            segment.bytes.clear();
            segment.at = 0;
            if (!refill(segment)) {
                return Transport::Status::Closed;
            }
        }
        size_t written = 0;
        const Transport::Status status = transport.writeAvailable(
            segment.bytes.data() + segment.at, segment.bytes.size() - segment.at, written);
        segment.at += written;
        sent += written;
        if (status != Transport::Status::Ok) {
            return status;
        }
        // A file chunk with more behind it is left for the next pass, which finds `at` at its end
        // and refills.
        if (!segment.file || segment.length == 0) {
            inMemory_ -= segment.bytes.size();
            segment.bytes.clear();
            segment.at = 0;
            if (segment.length == 0) {
                segments_.pop_front();
            }
        }
    }
    return Transport::Status::Ok;
}

void ReplyQueue::clear() {
    segments_.clear();
    inMemory_ = 0;
}

}  // namespace server
