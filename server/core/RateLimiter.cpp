/*
 * Limits events per key with buckets that drain steadily over time, all guarded by one mutex. take
 * and allows lock it and reach the bucket through bucket(), which drains it up to `now` first; the
 * private helpers rely on that lock being held.
 */
#include "server/core/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

constexpr size_t kPruneAbove = 100000;

}  // namespace

RateLimiter::Bucket& RateLimiter::bucket(const std::string& key, Clock::time_point now) {
    // Done before the lookup, so that pruning cannot erase the entry about to be returned.
    if (buckets_.size() > kPruneAbove) {
        prune(now);
    }
    Bucket& found = buckets_[key];
    if (limit_ > 0 && found.used > 0.0) {
        const double elapsed = std::chrono::duration<double>(now - found.at).count();
        // With a limit of 60 per 120 s, 10 s give back 5 events.
        const double givenBack = elapsed * limit_ / std::chrono::duration<double>(window_).count();
        found.used = std::max(0.0, found.used - givenBack);
    }
    found.at = now;
    return found;
}

int RateLimiter::secondsUntilRoom(const Bucket& bucket) const {
    if (limit_ <= 0) {
        return static_cast<int>(window_.count());
    }
    // Positive, as callers come here only when one more event does not fit. With limit 10, window
    // 60 s and 9.5 used, `over` is 0.5 and the wait 3 s.
    const double over = bucket.used + 1.0 - limit_;
    const double seconds = over * std::chrono::duration<double>(window_).count() / limit_;
    return std::max(1, static_cast<int>(std::ceil(seconds)));
}

bool RateLimiter::take(const std::string& key, Clock::time_point now, int& retryAfter) {
    std::lock_guard<std::mutex> lock(mutex_);
    Bucket& found = bucket(key, now);
    if (found.used + 1.0 > limit_) {
        retryAfter = secondsUntilRoom(found);
        return false;
    }
    found.used += 1.0;
    return true;
}

bool RateLimiter::allows(const std::string& key, Clock::time_point now, int& retryAfter) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Bucket& found = bucket(key, now);
    if (found.used + 1.0 > limit_) {
        retryAfter = secondsUntilRoom(found);
        return false;
    }
    return true;
}

void RateLimiter::prune(Clock::time_point now) {
    const double window = std::chrono::duration<double>(window_).count();
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
        // Dropping such a key loses nothing: a new bucket starts at 0 too.
        const bool refilled = limit_ <= 0 || it->second.used <= elapsed * limit_ / window;
        it = refilled ? buckets_.erase(it) : std::next(it);
    }
}

}  // namespace server
