/*
 * Gives GStreamer a clock whose time is a stored number moved forward by the engine. The GObject
 * type passes requests for the time, waits and unscheduling to one shared state: its mutex guards
 * the time and the unscheduled mark, and its condition variable wakes the waiting threads after
 * either changes. While nobody advances the time, waits for a later moment stay blocked. GStreamer
 * must be initialised before the clock is first requested.
 */
#include "engine/video/EngineGstClock.h"

#include <condition_variable>
#include <mutex>

#include "engine/base/Log.h"

namespace {

// One clock for the process, so its state lives beside the type.
struct ClockState {
    std::mutex mutex;
    std::condition_variable changed;
    GstClockTime now = 0;
};

ClockState& clockState() {
    static ClockState* state = new ClockState();  // outlives every streaming thread
    return *state;
}

}  // namespace

extern "C" {

struct ZintraEngineClock {
    // Must stay the first member: GObject casts between the parent and the derived struct by
    // address. The same holds for the class struct.
    GstClock parent;
};

struct ZintraEngineClockClass {
    GstClockClass parent_class;
};

// Generates zintra_engine_clock_get_type() and expects the class_init and init functions below
// under exactly these names.
G_DEFINE_TYPE(ZintraEngineClock, zintra_engine_clock, GST_TYPE_CLOCK)

static GstClockTime zintra_engine_clock_get_internal_time(GstClock*) {
    ClockState& state = clockState();
    std::lock_guard lock(state.mutex);
    return state.now;
}

static GstClockReturn zintra_engine_clock_wait(GstClock*, GstClockEntry* entry,
                                               GstClockTimeDiff* jitter) {
    ClockState& state = clockState();
    std::unique_lock lock(state.mutex);
    const GstClockTime target = GST_CLOCK_ENTRY_TIME(entry);
    // Positive when late: a target of 100 ms at time 130 ms gives 30 ms.
    if (jitter != nullptr) {
        *jitter = GST_CLOCK_DIFF(target, state.now);
    }
    // Taken before waiting, because the time may jump past the target during the wait, and that is
    // still a wait that ended normally. Arriving exactly at the target is not late.
    const bool late = state.now > target;
    // The condition is checked before sleeping, so a late entry returns at once.
    state.changed.wait(lock, [&] {
        return state.now >= target || GST_CLOCK_ENTRY_STATUS(entry) == GST_CLOCK_UNSCHEDULED;
    });
    // Unscheduling takes precedence even when the time was reached too.
    if (GST_CLOCK_ENTRY_STATUS(entry) == GST_CLOCK_UNSCHEDULED) {
        return GST_CLOCK_UNSCHEDULED;
    }
    return late ? GST_CLOCK_EARLY : GST_CLOCK_OK;
}

static void zintra_engine_clock_unschedule(GstClock*, GstClockEntry* entry) {
    ClockState& state = clockState();
    {
        std::lock_guard lock(state.mutex);
        // Set under the mutex, so a waiter cannot miss it between checking its condition and going
        // to sleep.
        GST_CLOCK_ENTRY_STATUS(entry) = GST_CLOCK_UNSCHEDULED;
    }
    // All waits share one condition variable, so every waiter wakes and checks its own entry.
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
    // Runs once even when threads call together; a failure is remembered and not tried again.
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
        // A new GStreamer object has a floating reference. Sinking it makes this function the
        // owner, so a pipeline that releases the clock does not free it.
        gst_object_ref_sink(created);
        return created;
    }();
    return clock;
}

void setEngineGstClockTime(GstClockTime time) {
    ClockState& state = clockState();
    {
        std::lock_guard lock(state.mutex);
        // Time must not run backwards for GStreamer; an equal time returns too, as it would wake
        // threads for nothing.
        if (time <= state.now) {
            return;
        }
        state.now = time;
    }
    state.changed.notify_all();
}

GstClockTime engineGstClockTime() {
    ClockState& state = clockState();
    std::lock_guard lock(state.mutex);
    return state.now;
}

}  // namespace engine::internal
