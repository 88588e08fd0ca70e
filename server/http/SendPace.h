#pragma once

#include <chrono>
#include <cstdint>

namespace server {

// The least rate at which a client must take a reply it asked for: in every window of
// `window`, at least `minBytesPerSecond × window` bytes, or the reply is given up and its
// connection closed. A client that reads nothing, or a trickle (1 KiB every 2 s), so holds its
// connection for one window at most. One thread at a time.
class SendPace {
public:
    using Clock = std::chrono::steady_clock;

    SendPace() = default;
    SendPace(std::chrono::milliseconds window, uint64_t minBytesPerSecond)
        : window_(window), minBytesPerSecond_(minBytesPerSecond) {}

    // The reply starts waiting for the client now: a first window begins.
    void start(Clock::time_point now) {
        windowEnd_ = now + window_;
        sentInWindow_ = 0;
    }
    void sent(uint64_t bytes) { sentInWindow_ += bytes; }
    Clock::time_point windowEnd() const { return windowEnd_; }
    // At or after `windowEnd`: whether the window that ended moved enough; if so the next one
    // begins. Before it: true.
    bool keepsUp(Clock::time_point now) {
        if (now < windowEnd_) {
            return true;
        }
        const uint64_t wanted = minBytesPerSecond_ * static_cast<uint64_t>(window_.count()) / 1000;
        if (sentInWindow_ < wanted) {
            return false;
        }
        start(now);
        return true;
    }

private:
    std::chrono::milliseconds window_{10000};
    uint64_t minBytesPerSecond_ = 0;
    Clock::time_point windowEnd_;
    uint64_t sentInWindow_ = 0;
};

}  // namespace server
