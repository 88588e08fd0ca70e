#include "engine/video/PlaybackClock.h"

#include "engine/base/MainThread.h"
#include "engine/video/EngineGstClock.h"

namespace engine {

namespace {
bool engineClockInUse = false;
}  // namespace

void PlaybackClock::useEngineClock(bool enabled) {
    ENGINE_ASSERT_MAIN_THREAD();
    engineClockInUse = enabled;
}

bool PlaybackClock::usesEngineClock() {
    return engineClockInUse;
}

void PlaybackClock::setEngineTime(double seconds) {
    if (seconds > 0) {
        internal::setEngineGstClockTime(static_cast<GstClockTime>(seconds * GST_SECOND));
    }
}

void PlaybackClock::advance(double seconds) {
    setEngineTime(engineTime() + seconds);
}

double PlaybackClock::engineTime() {
    return static_cast<double>(internal::engineGstClockTime()) / GST_SECOND;
}

}  // namespace engine
