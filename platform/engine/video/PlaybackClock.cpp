#include "engine/video/PlaybackClock.h"

#include <climits>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "engine/video/EngineGstClock.h"

namespace engine {

namespace {

bool engineClockInUse = false;

// The per-frame update's target in the director's scheduler.
const int kFrameUpdateTarget = 0;

}  // namespace

void PlaybackClock::useEngineClock(bool enabled) {
    ENGINE_ASSERT_MAIN_THREAD();
    engineClockInUse = enabled;
    Scheduler& scheduler = Director::getInstance().getScheduler();
    scheduler.unscheduleUpdate(&kFrameUpdateTarget);
    if (enabled) {
        // First among the frame's updates, so that screens reading a position see this frame's.
        scheduler.scheduleUpdate([](float delta) { advance(delta); }, &kFrameUpdateTarget, INT_MIN,
                                 false);
    }
}

bool PlaybackClock::usesEngineClock() {
    return engineClockInUse;
}

void PlaybackClock::advance(double seconds) {
    if (seconds > 0) {
        internal::setEngineGstClockTime(internal::engineGstClockTime() +
                                        static_cast<GstClockTime>(seconds * GST_SECOND));
    }
}

double PlaybackClock::engineTime() {
    return static_cast<double>(internal::engineGstClockTime()) / GST_SECOND;
}

}  // namespace engine
