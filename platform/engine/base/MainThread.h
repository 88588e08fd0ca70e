#pragma once

#include <cassert>
#include <chrono>
#include <cstddef>
#include <functional>

namespace engine {

// Work comes back to the main thread only through this queue.
//
// `runOnMainThread` may be called from any thread. Tasks run at the start of the next frame
// (the director drains the queue before timers, actions and drawing), in posting order; the
// order between two posting threads is the order in which their posts took the queue's lock.
// A task posted while the queue is being drained runs in the following frame.
void runOnMainThread(std::function<void()> task);

// Runs every task posted before the call, in order; returns how many ran. Main thread only.
size_t runPendingMainThreadTasks();

// Runs tasks as they are posted until `done` holds or `limit` of real time has passed;
// returns whether `done` held. For programs and tests without a frame loop that wait for
// replies from other threads (HTTP, playback): a post wakes the wait at once, and `done` is
// also looked at every millisecond for state that changes without a post. Main thread only.
bool runMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Drops every pending task without running it (engine shutdown, tests). Main thread only.
void discardPendingMainThreadTasks();

// Marks the calling thread as the main thread. The director calls it when it starts; the
// first thread to ask `isMainThread()` is taken as main until then.
void setMainThread();
bool isMainThread();

}  // namespace engine

// Debug-build check that main-thread-only code is on the main thread.
#define ENGINE_ASSERT_MAIN_THREAD() assert(::engine::isMainThread())
