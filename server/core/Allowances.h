#pragma once

#include <chrono>

#include "server/core/RateLimiter.h"
#include "server/core/ServerSettings.h"

namespace server {

// How much of what costs the server (disk, mail, password checks) one client address, account
// or e-mail address may ask for over time, from the settings. Any thread.
struct Allowances {
    explicit Allowances(const ServerSettings& settings);

    // Feedback messages, per client address and per signed-in account.
    RateLimiter feedbackByClient;
    RateLimiter feedbackByAccount;
    // Recovery and registration attempts per client address.
    RateLimiter accountRequestsByClient;
    // Recovery mails per e-mail address: one per interval, a few a day.
    RateLimiter recoveryMailsByAddress;
    RateLimiter recoveryMailsByAddressDaily;
    // What signed-out clients store (results, skipped live lessons), per client address.
    RateLimiter signedOutWritesByClient;
    // Password checks of the whole server, a second (one key).
    RateLimiter passwordChecks;
};

}  // namespace server
