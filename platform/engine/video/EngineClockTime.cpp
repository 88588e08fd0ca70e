/*
 * Keeps one process-wide time under a mutex; the setter moves it only forward, and a real step
 * wakes all waiters.
 */
#include "engine/video/EngineClockTime.h"

namespace engine::internal {

EngineClockTime& engineClockTime() {
    static auto* const clock = new EngineClockTime();
    return *clock;
}

void setEngineClockNanoseconds(uint64_t time) {
    EngineClockTime& clock = engineClockTime();
    {
        std::lock_guard lock(clock.mutex);
        if (time <= clock.now) {
            return;
        }
        clock.now = time;
    }
    // Notified after the unlock, so that woken threads find the mutex free of this one.
    clock.changed.notify_all();
}

uint64_t engineClockNanoseconds() {
    EngineClockTime& clock = engineClockTime();
    std::lock_guard lock(clock.mutex);
    return clock.now;
}

}  // namespace engine::internal
