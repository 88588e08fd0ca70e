#pragma once

#include <cassert>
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

// Drops every pending task without running it (engine shutdown, tests). Main thread only.
void discardPendingMainThreadTasks();

// Marks the calling thread as the main thread. The director calls it when it starts; the
// first thread to ask `isMainThread()` is taken as main until then.
void setMainThread();
bool isMainThread();

}  // namespace engine

// Debug-build check that main-thread-only code is on the main thread.
#define ENGINE_ASSERT_MAIN_THREAD() assert(::engine::isMainThread())
