#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Timers and per-frame updates; owned by the Director. Main thread only.
//
// A timer belongs to a target (any address, usually a node) and has a string key; the key is
// per target, so two nodes may both use "tick". Scheduling a key that exists for the target
// replaces the old timer. Timers keep exact time: a timer of interval 0.5 fires once per
// 0.5 s of engine time whatever the frame rate, catching up several times in one long frame.
// An interval of 0 fires once every frame. Like actions, a timer scheduled during a frame or
// between frames starts counting at the time of the last frame and is first checked in the
// next frame.
//
// Callbacks may schedule and cancel anything, including their own timer (it then never fires
// again) and the timers of their target. The scheduler does not keep targets alive; a Node
// cancels its timers when it dies and keeps itself alive while its callback runs.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    // `repeat` value for a timer that fires until cancelled.
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Fires `callback(seconds since the previous firing)` first after `delay` seconds (after
    // `interval` when delay is 0), then every `interval` seconds; `repeat + 1` times in all,
    // or forever with kRepeatForever. `paused` timers wait for resumeTarget.
    void schedule(Callback callback, const void* target, float interval, unsigned repeat,
                  float delay, bool paused, const std::string& key);
    void unschedule(const std::string& key, const void* target);
    // Cancels every timer and the per-frame update of `target`.
    void unscheduleAllForTarget(const void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Calls `callback(frame delta)` once per frame in the update phase; lower priorities run
    // first, equal priorities in the order they were scheduled. One update per target.
    void scheduleUpdate(Callback callback, const void* target, int priority, bool paused);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);

    void beginFrame() { ++frame_; }
    // The timer phase of a frame.
    void runTimers(double dt);
    // The update phase of a frame.
    void runUpdates(double dt);
    // True while a timer that will end on its own is waiting (not paused).
    bool hasFiniteTimers() const;
    // Drops everything (director reset).
    void removeAll();

private:
    struct Timer {
        Callback callback;
        const void* target = nullptr;
        std::string key;
        double interval = 0;
        double delay = 0;
        unsigned repeat = 0;
        unsigned fired = 0;
        double elapsed = 0;
        uint64_t addedInFrame = 0;
        bool paused = false;
        bool cancelled = false;
    };
    struct Update {
        Callback callback;
        const void* target = nullptr;
        int priority = 0;
        uint64_t addedInFrame = 0;
        bool paused = false;
        bool cancelled = false;
    };

    void setTargetPaused(const void* target, bool paused);
    static void fireDue(Timer& timer, double dt);
    void sweep();

    // Shared so that a callback that cancels its own timer does not destroy itself mid-call.
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Update>> updates_;
    uint64_t frame_ = 0;
    int runDepth_ = 0;
};

}  // namespace engine
