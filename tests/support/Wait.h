#pragma once

#include <chrono>
#include <functional>

#include "engine/base/MainThread.h"
#include "support/EventBound.h"

namespace testing_support {

// Runs main-thread tasks until `done` holds or `limit` of real time has passed (a bound for a
// fault, never a pace); returns whether `done` held. For tests whose events come from real I/O (a
// socket, a child process): they wait for the event itself, with a bound, instead of sleeping a
// fixed time.
inline bool runMainThreadUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = kEventBound) {
    return engine::runMainThreadUntil(done, limit);
}

}  // namespace testing_support
