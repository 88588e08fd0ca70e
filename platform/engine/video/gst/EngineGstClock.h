#pragma once

#include <gst/gst.h>

namespace engine::internal {

// The GStreamer clock that follows the engine clock (`EngineClockTime`): a wait returns once
// that time reaches the waited-for moment (or the wait is unscheduled). Process-wide; the
// returned clock is never freed. Any thread.
GstClock* engineGstClock();

// Initialises GStreamer once; false (logged) when it cannot be initialised.
bool ensureGstreamer();

}  // namespace engine::internal
