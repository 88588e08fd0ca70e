#pragma once

#include <chrono>

namespace testing_support {

// The longest a test waits for an event of real I/O (a reply, a child's line or exit, a file
// written by another process). It is reached only when something is really wrong, so it is
// generous: on a busy machine with two cores an event may take many times its usual time.
inline constexpr std::chrono::milliseconds kEventBound = std::chrono::minutes(4);
// The longest a test waits for a whole scripted run of the app to end. Each of its waits has a
// bound of its own; this one is for a run that stops making progress.
inline constexpr std::chrono::milliseconds kRunBound = std::chrono::minutes(30);

}  // namespace testing_support
