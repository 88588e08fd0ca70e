/*
 * Holds posted closures in one mutex-guarded list that the main thread empties in batches. Posting
 * appends and signals; draining takes the whole list under the lock and runs it afterwards; the
 * waiting loop alternates draining, testing its condition and sleeping. The same lock guards the
 * main thread's identity.
 */
#include "engine/base/MainThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> tasks;
    std::thread::id mainThread;
    bool mainThreadSet = false;
};

// Never destroyed: the destructors of other statics run after this file's would have (the
// shell's scene released at exit, whose video player posts a last state change), and they
// must find the queue still there.
Queue& queue() {
    static Queue* const instance = new Queue();
    return *instance;
}

}  // namespace

void runOnMainThread(std::function<void()> task) {
    auto& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.tasks.push_back(std::move(task));
    }
    q.posted.notify_one();
}

size_t runPendingMainThreadTasks() {
    auto& q = queue();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Swapping the list out lets the tasks run without the lock, so a task may itself post or
        // call `isMainThread`, which take the same non-recursive mutex.
        batch.swap(q.tasks);
    }
    for (auto& task : batch) {
        task();
    }
    return batch.size();
}

bool runMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto& q = queue();
    while (true) {
        runPendingMainThreadTasks();
        // Tested after a drain and before the deadline, so even a zero limit runs the pending
        // tasks and looks at `done` once.
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto wakeAt = std::min(deadline, now + std::chrono::milliseconds(1));
        std::unique_lock<std::mutex> lock(q.mutex);
        // The predicate catches a post made between the drain and this lock, whose signal came
        // before the wait.
        q.posted.wait_until(lock, wakeAt, [&q] { return !q.tasks.empty(); });
    }
}

void discardPendingMainThreadTasks() {
    auto& q = queue();
    // Declared outside the locked block so that the closures are destroyed after unlocking: a
    // captured object's destructor may post again.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        dropped.swap(q.tasks);
    }
}

void setMainThread() {
    auto& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.mainThread = std::this_thread::get_id();
    q.mainThreadSet = true;
}

bool isMainThread() {
    auto& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.mainThreadSet) {
        q.mainThread = std::this_thread::get_id();
        q.mainThreadSet = true;
    }
    return q.mainThread == std::this_thread::get_id();
}

}  // namespace engine
