/*
 * Lets httplib process one framed request without touching a socket itself: reads run through the
 * head and then the body, and writes go into the connection's ReplyQueue. A write first queues its
 * bytes, then sends without waiting once enough are held, and waits for the client only above the
 * buffer limit. File bodies join the same queue through a marker pointer that `write` recognises.
 * The first failed write or send sets `failed_`, which nothing clears, so later writes and flushes
 * fail at once.
 */
#include "server/http/RequestStream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "server/http/SendPace.h"

namespace server {

namespace {

constexpr uint64_t kSendAbove = 64 * 1024;

// One per thread, so that the content provider in `setFileContent`, which httplib hands only a
// sink, can find the stream its own thread is serving.
thread_local RequestStream* currentStream = nullptr;

// Stands for file bytes already queued (RequestStream::queueFile).
const char kQueuedFile = 0;

}  // namespace

RequestStream::RequestStream(Transport& transport, const Peer& peer, const std::string& head,
                             std::string_view memoryBody, int spoolFd, uint64_t bodyLength,
                             const SendLimits& limits, ReplyQueue& reply)
    : transport_(transport),
      peer_(peer),
      head_(head),
      memoryBody_(memoryBody),
      spoolFd_(spoolFd),
      bodyLength_(bodyLength),
      limits_(limits),
      reply_(reply) {
    currentStream = this;
}

RequestStream::~RequestStream() {
    // A newer stream on this thread may have taken the place; its registration must stay.
    if (currentStream == this) {
        currentStream = nullptr;
    }
}

RequestStream* RequestStream::current() {
    return currentStream;
}

bool RequestStream::is_readable() const {
    return position_ < head_.size() + bodyLength_;
}

// One call never crosses from head to body: with a 200-byte head, position 150 and size 100 it
// returns 50, and the next call starts at body offset 0.
ssize_t RequestStream::read(char* ptr, size_t size) {
    if (position_ < head_.size()) {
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
        const ssize_t got = pread(spoolFd_, ptr, n, static_cast<off_t>(offset));
        // `offset` is still below `bodyLength_`, so even 0 bytes is an error here: the spool file
        // is shorter than promised.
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
    // Compared by address, not content: `queueFile` has queued the real bytes already, and copying
    // `size` bytes from the one-byte marker would read past it.
    if (ptr != &kQueuedFile) {
        reply_.append(ptr, size);
    }
    if (reply_.inMemory() >= kSendAbove && !sendNow()) {
        return -1;
    }
    if (reply_.inMemory() > limits_.bufferBytes && !waitForRoom()) {
        return -1;
    }
    return static_cast<ssize_t>(size);
}

const char* RequestStream::queueFile(std::shared_ptr<const OpenFile> file, uint64_t offset,
                                     uint64_t length) {
    reply_.appendFile(std::move(file), offset, length);
    return &kQueuedFile;
}

bool RequestStream::sendNow() {
    uint64_t sent = 0;
    if (reply_.send(transport_, sent) == Transport::Status::Closed) {
        failed_ = true;
    }
    return !failed_;
}

bool RequestStream::waitForRoom() {
    SendPace pace(limits_.window, limits_.minBytesPerSecond);
    pace.start(SendPace::Clock::now());
    while (!failed_ && reply_.inMemory() > limits_.bufferBytes) {
        // At least 1 ms, so that a window just over does not turn into a negative or zero wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            pace.windowEnd() - SendPace::Clock::now());
        if (!transport_.waitWritable(std::max(left, std::chrono::milliseconds(1)))) {
            failed_ = true;
            break;
        }
        uint64_t sent = 0;
        const Transport::Status status = reply_.send(transport_, sent);
        // Counted before `keepsUp` judges, so bytes taken at the very end of a window still help.
        // With the default limits a window needs 1024 × 10000 / 1000 = 10240 bytes.
        pace.sent(sent);
        if (status == Transport::Status::Closed) {
            failed_ = true;
        } else if (!pace.keepsUp(SendPace::Clock::now())) {
            transport_.discardUnsent();
            failed_ = true;
        }
    }
    return !failed_;
}

bool RequestStream::flush() {
    return !failed_ && sendNow();
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = peer_.remoteAddress;
    port = peer_.remotePort;
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = peer_.localAddress;
    port = peer_.localPort;
}

void setFileContent(httplib::Response& res, std::shared_ptr<const OpenFile> file, uint64_t offset,
                    uint64_t length, const std::string& contentType) {
    res.set_content_provider(
        static_cast<size_t>(length), contentType,
        [file, offset](size_t at, size_t left, httplib::DataSink& sink) {
            // Queues all that is left in one go; `sink.write` then brings the marker back to
            // `write`, which reports the full length as written.
            if (RequestStream* stream = RequestStream::current()) {
                return sink.write(stream->queueFile(file, offset + at, left), left);
            }
            char chunk[64 * 1024];
            const ssize_t n = pread(file->fd(), chunk, std::min(sizeof chunk, left),
                                    static_cast<off_t>(offset + at));
            return n > 0 && sink.write(chunk, static_cast<size_t>(n));
        });
}

}  // namespace server
