/*
 * Implements a GstClock whose time is the shared EngineClockTime, so sinks using it advance only
 * when the engine does. Streaming threads block in the wait function on the state's condition
 * variable, and its mutex guards both the time and the unscheduled mark. ensureGstreamer has to
 * succeed before the clock is created.
 */
#include "engine/video/gst/EngineGstClock.h"

#include "engine/base/Log.h"
#include "engine/video/EngineClockTime.h"

extern "C" {

struct ZintraEngineClock {
    GstClock parent;
};

struct ZintraEngineClockClass {
    GstClockClass parent_class;
};

G_DEFINE_TYPE(ZintraEngineClock, zintra_engine_clock, GST_TYPE_CLOCK)

static GstClockTime zintra_engine_clock_get_internal_time(GstClock*) {
    engine::internal::EngineClockTime& state = engine::internal::engineClockTime();
    std::lock_guard lock(state.mutex);
    return state.now;
}

static GstClockReturn zintra_engine_clock_wait(GstClock*, GstClockEntry* entry,
                                               GstClockTimeDiff* jitter) {
    engine::internal::EngineClockTime& state = engine::internal::engineClockTime();
    std::unique_lock lock(state.mutex);
    const GstClockTime target = GST_CLOCK_ENTRY_TIME(entry);
    if (jitter != nullptr) {
        *jitter = GST_CLOCK_DIFF(target, state.now);
    }
    // Decided before blocking, because the clock moves in steps and may jump past the target. With
    // target 40, a wait begun at 30 and woken at 46 is OK; one begun at 50 has jitter 10 and
    // returns EARLY at once.
    const bool late = state.now > target;
    state.changed.wait(lock, [&] {
        return state.now >= target || GST_CLOCK_ENTRY_STATUS(entry) == GST_CLOCK_UNSCHEDULED;
    });
    // Checked first, so a cancelled wait reports UNSCHEDULED even if its time has also come.
    if (GST_CLOCK_ENTRY_STATUS(entry) == GST_CLOCK_UNSCHEDULED) {
        return GST_CLOCK_UNSCHEDULED;
    }
    return late ? GST_CLOCK_EARLY : GST_CLOCK_OK;
}

static void zintra_engine_clock_unschedule(GstClock*, GstClockEntry* entry) {
    engine::internal::EngineClockTime& state = engine::internal::engineClockTime();
    {
        // Marked under the waiter's mutex, so the change cannot fall between its check and its
        // sleep and lose the wake-up.
        std::lock_guard lock(state.mutex);
        GST_CLOCK_ENTRY_STATUS(entry) = GST_CLOCK_UNSCHEDULED;
    }
    state.changed.notify_all();
}

static void zintra_engine_clock_class_init(ZintraEngineClockClass* klass) {
    GstClockClass* clockClass = GST_CLOCK_CLASS(klass);
    clockClass->get_internal_time = zintra_engine_clock_get_internal_time;
    clockClass->wait = zintra_engine_clock_wait;
    clockClass->unschedule = zintra_engine_clock_unschedule;
}

static void zintra_engine_clock_init(ZintraEngineClock*) {}

}  // extern "C"

namespace engine::internal {

bool ensureGstreamer() {
    // The result is kept, so a failed start is not tried again.
    static const bool ready = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            engine::logf("playback: GStreamer cannot start: %s",
                         error != nullptr ? error->message : "unknown error");
            g_clear_error(&error);
            return false;
        }
        return true;
    }();
    return ready;
}

GstClock* engineGstClock() {
    static GstClock* clock = [] {
        auto* created = static_cast<GstClock*>(
            g_object_new(zintra_engine_clock_get_type(), "name", "zintra-engine-clock", nullptr));
        // New GStreamer objects start with a floating reference; sinking it makes this static an
        // owner.
        gst_object_ref_sink(created);
        return created;
    }();
    return clock;
}

}  // namespace engine::internal
