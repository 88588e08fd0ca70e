#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine::internal {

// The engine clock as playback sees it, in nanoseconds: moved by `PlaybackClock`, followed by
// the playback layer's own clock, whose waits sleep on `changed`. Process-wide and never
// destroyed (streaming threads may wait on it until the process ends). Any thread.
struct EngineClockTime {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t now = 0;
};

EngineClockTime& engineClockTime();

// An earlier time than the current one is ignored.
void setEngineClockNanoseconds(uint64_t time);
uint64_t engineClockNanoseconds();

}  // namespace engine::internal
