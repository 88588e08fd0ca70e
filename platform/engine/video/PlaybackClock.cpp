#include "engine/video/PlaybackClock.h"

#include <chrono>
#include <climits>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "engine/video/EngineClockTime.h"
#include "engine/video/MediaPipeline.h"

namespace engine {

namespace {

bool engineClockInUse = false;

// The per-frame update's target in the director's scheduler.
const int kFrameUpdateTarget = 0;

constexpr double kNanoseconds = 1e9;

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
        internal::setEngineClockNanoseconds(internal::engineClockNanoseconds() +
                                            static_cast<uint64_t>(seconds * kNanoseconds));
    }
}

double PlaybackClock::engineTime() {
    return static_cast<double>(internal::engineClockNanoseconds()) / kNanoseconds;
}

bool PlaybackClock::waitForVideos(double maxSeconds) {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (true) {
        const uint64_t progress = MediaPipeline::videoProgress();
        runPendingMainThreadTasks();
        if (MediaPipeline::videosCaughtUp()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            MediaPipeline::excuseLaggingVideos();
            return false;
        }
        // A sink's move wakes this at once; state changes come as main-thread tasks, which
        // the short bound picks up.
        MediaPipeline::waitForVideoProgress(progress, std::chrono::microseconds(500));
    }
}

}  // namespace engine
