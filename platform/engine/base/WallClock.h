#pragma once

#include <cstdint>

namespace engine {

// The device's calendar time, seconds since the Unix epoch (UTC). An offset moves it, so that a
// script or a test can see what the app does on a later day; the engine clock that timers and
// frames read is a different clock and is not moved. Any thread.
int64_t wallClockSeconds();
void setWallClockOffset(int64_t seconds);
int64_t wallClockOffset();

}  // namespace engine
