/*
 * Slows down password guessing by counting failed logins per account and per client, with a
 * growing delay once the free failures are used up. Callers ask `secondsToWait` before a login and
 * report its result afterwards. The public methods take the mutex; the helpers expect it to be
 * held.
 */
#include "server/core/LoginThrottle.h"

#include <algorithm>

namespace server {

namespace {

constexpr size_t kPruneAbove = 100000;

}  // namespace

int LoginThrottle::secondsToWait(const std::string& account, const std::string& client,
                                 Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must precede the count below, because `waitOf` erases a forgotten entry. An account's delay
    // applies only to clients with failures of their own, so strangers' failures do not shut out
    // its owner.
    const Clock::duration clientWait = waitOf(clients_, client, now);
    const bool clientFailed = clients_.count(client) > 0;
    const Clock::duration wait =
        clientFailed ? std::max(waitOf(accounts_, account, now), clientWait) : clientWait;
    if (wait <= Clock::duration::zero()) {
        return 0;
    }
    // Rounded up: a client that waits the seconds it is told finds the way open.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(wait).count());
}

void LoginThrottle::recordFailure(const std::string& account, const std::string& client,
                                  Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail(accounts_, account, kFreeAccountFailures, now);
    fail(clients_, client, kFreeClientFailures, now);
}

void LoginThrottle::recordSuccess(const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The client's count stays, so one good login does not clear its failures on other accounts.
    accounts_.erase(account);
}

LoginThrottle::Clock::duration LoginThrottle::waitOf(Entries& entries, const std::string& key,
                                                     Clock::time_point now) {
    const auto it = entries.find(key);
    if (it == entries.end()) {
        return Clock::duration::zero();
    }
    if (now - it->second.lastFailure >= kForgetAfter) {
        entries.erase(it);
        return Clock::duration::zero();
    }
    // Zero or negative once the delay is over.
    return it->second.shutUntil - now;
}

void LoginThrottle::fail(Entries& entries, const std::string& key, int free,
                         Clock::time_point now) {
    // Pruning may erase this key too, so it comes before the reference is taken.
    if (entries.size() > kPruneAbove) {
        prune(entries, now);
    }
    Entry& entry = entries[key];
    if (entry.failures > 0 && now - entry.lastFailure >= kForgetAfter) {
        entry = Entry();
    }
    ++entry.failures;
    entry.lastFailure = now;
    const int over = entry.failures - free;
    if (over > 0) {
        // Doubles from one second: the 1st failure over the limit gives 1 s, the 4th 8 s. The test
        // for 10 keeps the shift from overflowing.
        const auto delay = over > 10 ? kLongestDelay
                                     : std::min<std::chrono::seconds>(
                                           kLongestDelay, std::chrono::seconds(1 << (over - 1)));
        entry.shutUntil = now + delay;
    }
}

void LoginThrottle::prune(Entries& entries, Clock::time_point now) {
    for (auto it = entries.begin(); it != entries.end();) {
        it = now - it->second.lastFailure >= kForgetAfter || now >= it->second.shutUntil
                 ? entries.erase(it)
                 : std::next(it);
    }
}

}  // namespace server
