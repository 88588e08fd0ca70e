/*
 * Presents one framed request to cpp-httplib as a single run of bytes, head first and body after
 * it, with one position counting through both. Replies collect in a buffer that goes to the
 * transport when it is large enough or on `flush`, which must be called after the last write.
 */
#include "server/http/RequestStream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace server {

namespace {

constexpr size_t kFlushAbove = 64 * 1024;

}  // namespace

// The transport, peer and head are kept by reference and the memory body as a view, so they must
// outlive the stream. The spool descriptor is not closed here.
RequestStream::RequestStream(Transport& transport, const Peer& peer, const std::string& head,
                             std::string_view memoryBody, int spoolFd, uint64_t bodyLength,
                             std::chrono::milliseconds writeStall)
    : transport_(transport),
      peer_(peer),
      head_(head),
      memoryBody_(memoryBody),
      spoolFd_(spoolFd),
      bodyLength_(bodyLength),
      writeStall_(writeStall) {}

bool RequestStream::is_readable() const {
    return position_ < head_.size() + bodyLength_;
}

ssize_t RequestStream::read(char* ptr, size_t size) {
    if (position_ < head_.size()) {
        // A read stops at the end of the head: with a 100-byte head, asking for 4096 returns 100,
        // and the next read starts at body offset 0.
        const size_t n = std::min<size_t>(size, head_.size() - position_);
        std::memcpy(ptr, head_.data() + position_, n);
        position_ += n;
        return static_cast<ssize_t>(n);
    }
    const uint64_t offset = position_ - head_.size();
    if (offset >= bodyLength_) {
        return 0;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, bodyLength_ - offset));
    if (spoolFd_ >= 0) {
        // The offset is passed explicitly, so the descriptor's own file position does not matter.
        const ssize_t got = pread(spoolFd_, ptr, n, static_cast<off_t>(offset));
        // End of file here means the file is shorter than `bodyLength_`, so it counts as an error
        // and not as the body's end.
        if (got <= 0) {
            return -1;
        }
        position_ += static_cast<uint64_t>(got);
        return got;
    }
    std::memcpy(ptr, memoryBody_.data() + offset, n);
    position_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    if (failed_) {
        return -1;
    }
    // Success means buffered, not sent; a failure may only show in a later write or in `flush`.
    output_.append(ptr, size);
    if (output_.size() >= kFlushAbove && !flush()) {
        return -1;
    }
    return static_cast<ssize_t>(size);
}

bool RequestStream::flush() {
    if (!failed_ && !output_.empty()) {
        // Once set, `failed_` stays set, and later writes are refused without touching the
        // transport.
        failed_ = !transport_.writeAll(output_.data(), output_.size(), writeStall_);
        output_.clear();
    }
    return !failed_;
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = peer_.remoteAddress;
    port = peer_.remotePort;
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = peer_.localAddress;
    port = peer_.localPort;
}

}  // namespace server
