#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace server {

// At most `limit` events per key in any `window`, given back evenly over it (a bucket of
// `limit` that refills at `limit / window`): a client may use its whole allowance at once and
// then one event each `window / limit`. Keys that have refilled are dropped once the table is
// large, so that a flood of keys cannot grow it without bound. Any thread.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // `limit` 0: every event is refused.
    RateLimiter(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

    // Whether one more event of `key` is allowed at `now`; if so it is counted. Otherwise
    // `retryAfter` is the whole seconds until it would be.
    bool take(const std::string& key, Clock::time_point now, int& retryAfter);
    // Whether an event would be allowed, without counting it; `retryAfter` as for `take`.
    bool allows(const std::string& key, Clock::time_point now, int& retryAfter);

private:
    struct Bucket {
        double used = 0.0;  // events not yet given back
        Clock::time_point at;
    };
    // The bucket of `key` with what has been given back by `now`.
    Bucket& bucket(const std::string& key, Clock::time_point now);
    int secondsUntilRoom(const Bucket& bucket) const;
    void prune(Clock::time_point now);

    const int limit_;
    const std::chrono::seconds window_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
};

}  // namespace server
