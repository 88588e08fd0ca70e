#include "MainThreadWait.h"

#include <thread>

#include "engine/base/MainThread.h"

bool runMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        engine::runPendingMainThreadTasks();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // The tasks come from other threads (libcurl, GStreamer); a short nap between looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
