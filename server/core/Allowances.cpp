/*
 * Builds the limiters from the settings, each from a count and the period it covers.
 */
#include "server/core/Allowances.h"

namespace server {

using std::chrono::seconds;

// With recoveryMailsPerDay at 3, for example, an address gets 3 mails per 86,400 seconds, still
// spaced by recoveryMailIntervalSeconds.
Allowances::Allowances(const ServerSettings& s)
    : feedbackByClient(s.feedbackPerHour, seconds(3600)),
      feedbackByAccount(s.feedbackPerHour, seconds(3600)),
      accountRequestsByClient(s.accountRequestsPerHour, seconds(3600)),
      recoveryMailsByAddress(1, seconds(s.recoveryMailIntervalSeconds)),
      recoveryMailsByAddressDaily(s.recoveryMailsPerDay, seconds(24 * 3600)),
      signedOutWritesByClient(s.signedOutWritesPerMinute, seconds(60)),
      passwordChecks(s.passwordChecksPerSecond, seconds(1)) {}

}  // namespace server
