#include "engine/base/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

struct Queue {
    std::mutex mutex;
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
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

size_t runPendingMainThreadTasks() {
    auto& q = queue();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        batch.swap(q.tasks);
    }
    for (auto& task : batch) {
        task();
    }
    return batch.size();
}

void discardPendingMainThreadTasks() {
    auto& q = queue();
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
