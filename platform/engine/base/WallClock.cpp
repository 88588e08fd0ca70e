/*
 * Returns the system clock's whole seconds plus one process-wide atomic offset, so after an offset
 * of 86400 callers see the time one day ahead.
 */
#include "engine/base/WallClock.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {

std::atomic<int64_t> offset{0};

}  // namespace

int64_t wallClockSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count() + offset.load();
}

void setWallClockOffset(int64_t seconds) {
    offset.store(seconds);
}

int64_t wallClockOffset() {
    return offset.load();
}

}  // namespace engine
