#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace server {

// Failed sign-ins, counted per account address and per client address. After a few free
// failures each further one shuts that key out for a delay that doubles (1 s, 2 s, 4 s, ... at
// most 15 minutes); an attempt while shut out is refused unchecked and counts for nothing. An
// account shut out is so only for clients that have failed: one that has not (the owner, while
// someone else guesses) still has its password checked. A success clears the account's count;
// a key's count is forgotten an hour after its last failure. Any thread.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFreeAccountFailures = 5;
    static constexpr int kFreeClientFailures = 20;
    static constexpr std::chrono::seconds kLongestDelay{15 * 60};
    static constexpr std::chrono::seconds kForgetAfter{60 * 60};

    // Seconds until an attempt for `account` from `client` is looked at again; 0: now. The
    // account's delay counts only for a client with failures of its own.
    int secondsToWait(const std::string& account, const std::string& client, Clock::time_point now);
    void recordFailure(const std::string& account, const std::string& client,
                       Clock::time_point now);
    void recordSuccess(const std::string& account);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point shutUntil;
    };
    using Entries = std::map<std::string, Entry>;

    static void fail(Entries& entries, const std::string& key, int free, Clock::time_point now);
    static Clock::duration waitOf(Entries& entries, const std::string& key, Clock::time_point now);
    // Drops forgotten entries once the table is large, so that a flood of addresses cannot grow
    // it without bound.
    static void prune(Entries& entries, Clock::time_point now);

    std::mutex mutex_;
    Entries accounts_;
    Entries clients_;
};

}  // namespace server
