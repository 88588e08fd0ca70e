/*
 * Runs callbacks from two lists: timers, which add up elapsed time, and updates, kept sorted by
 * priority. Cancelling only sets a flag; sweep() drops the flagged items, but does nothing while
 * runDepth_ is above zero, so callbacks can cancel without disturbing the walk they are called
 * from. beginFrame() has to advance frame_ before the run calls, because an item stamped with the
 * current frame is skipped.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

#include "engine/base/MainThread.h"

namespace engine {

namespace {

// Frame deltas are sums of binary fractions; a timer that is due up to this much early
// still fires in that frame, so 30 frames of 1/60 s make exactly 0.5 s.
constexpr double kTimeEpsilon = 1e-6;

// Flags the items but leaves them in the list; the caller follows up with sweep().
template <typename List>
void cancelMatching(List& list, const void* target) {
    for (auto& item : list) {
        if (item->target == target) {
            item->cancelled = true;
        }
    }
}

}  // namespace

Scheduler::~Scheduler() {
    removeAll();
}

void Scheduler::schedule(Callback callback, const void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!callback) {
        return;
    }
    // Makes the key unique per target. An empty callback returned above, so it leaves an existing
    // timer in place.
    unschedule(key, target);
    auto timer = std::make_shared<Timer>();
    timer->callback = std::move(callback);
    timer->target = target;
    timer->key = key;
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->repeat = repeat;
    timer->addedInFrame = frame_;
    timer->paused = paused;
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    for (auto& timer : timers_) {
        if (timer->target == target && timer->key == key) {
            timer->cancelled = true;
        }
    }
    sweep();
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    cancelMatching(timers_, target);
    cancelMatching(updates_, target);
    sweep();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const auto& timer) {
        return !timer->cancelled && timer->target == target && timer->key == key;
    });
}

void Scheduler::scheduleUpdate(Callback callback, const void* target, int priority, bool paused) {
    ENGINE_ASSERT_MAIN_THREAD();
    // An existing update wins: a second call with another priority changes nothing until the first
    // is cancelled. Cancelled entries don't count, so a callback can cancel its update and
    // schedule a new one within the same run.
    if (!callback || isUpdateScheduled(target)) {
        return;
    }
    auto update = std::make_shared<Update>();
    update->callback = std::move(callback);
    update->target = target;
    update->priority = priority;
    update->addedInFrame = frame_;
    update->paused = paused;
    // After every update of the same or a lower priority.
    auto at = std::upper_bound(updates_.begin(), updates_.end(), priority,
                               [](int p, const auto& other) { return p < other->priority; });
    updates_.insert(at, std::move(update));
}

void Scheduler::unscheduleUpdate(const void* target) {
    cancelMatching(updates_, target);
    sweep();
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    return std::any_of(updates_.begin(), updates_.end(), [&](const auto& update) {
        return !update->cancelled && update->target == target;
    });
}

void Scheduler::pauseTarget(const void* target) {
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(const void* target) {
    setTargetPaused(target, false);
}

// Touches only items already in the lists. A paused timer keeps its elapsed time, since runTimers
// does not pass it to fireDue.
void Scheduler::setTargetPaused(const void* target, bool paused) {
    auto apply = [target, paused](auto& list) {
        for (auto& item : list) {
            if (item->target == target) {
                item->paused = paused;
            }
        }
    };
    apply(timers_);
    apply(updates_);
}

// Adds the frame time, then fires as often as it covers. With interval 0.5, no delay and dt 1.2,
// it fires at 1.2 and at 0.7, and carries 0.2 into the next frame. The flags are tested again on
// each pass because the callback may cancel or pause its own timer.
void Scheduler::fireDue(Timer& timer, double dt) {
    timer.elapsed += dt;
    const bool forever = timer.repeat == kRepeatForever;
    while (!timer.cancelled && !timer.paused) {
        // The delay replaces the interval for the first firing only.
        const double due = (timer.fired == 0 && timer.delay > 0) ? timer.delay : timer.interval;
        if (timer.elapsed + kTimeEpsilon < due) {
            return;
        }
        // Subtracting keeps the remainder, so firings do not drift. The clamp covers a firing let
        // through early by the epsilon, which would otherwise leave a small negative value.
        timer.elapsed = due > 0 ? std::max(0.0, timer.elapsed - due) : 0.0;
        ++timer.fired;
        // fired is already counted here, so repeat 2 ends the timer on its third firing.
        if (!forever && timer.fired > timer.repeat) {
            timer.cancelled = true;  // last firing: gone even if the callback reschedules
        }
        const Callback callback = timer.callback;  // survives the timer being replaced
        callback(static_cast<float>(due > 0 ? due : dt));
        // With an interval of 0 the timer is due again at once, so without this return the loop
        // would not end.
        if (timer.interval <= 0) {
            return;  // an every-frame timer fires once per frame, also after its delay
        }
    }
}

void Scheduler::runTimers(double dt) {
    ENGINE_ASSERT_MAIN_THREAD();
    ++runDepth_;
    const size_t count = timers_.size();  // timers added during the walk wait a frame
    for (size_t i = 0; i < count; ++i) {
        // Indexing and a copied pointer are needed because a callback may append to timers_ and
        // make it reallocate. The first count entries stay in place, as sweep() removes nothing
        // during the run.
        std::shared_ptr<Timer> timer = timers_[i];
        if (!timer->cancelled && !timer->paused && timer->addedInFrame != frame_) {
            fireDue(*timer, dt);
        }
    }
    --runDepth_;
    sweep();
}

void Scheduler::runUpdates(double dt) {
    ENGINE_ASSERT_MAIN_THREAD();
    ++runDepth_;
    // The copy shares the Update objects, so a cancel or pause made by an earlier callback is
    // still seen below.
    const auto updates = updates_;  // scheduling may reorder the list
    for (const auto& update : updates) {
        if (!update->cancelled && !update->paused && update->addedInFrame != frame_) {
            const Callback callback = update->callback;
            callback(static_cast<float>(dt));
        }
    }
    --runDepth_;
    sweep();
}

bool Scheduler::hasFiniteTimers() const {
    return std::any_of(timers_.begin(), timers_.end(), [](const auto& timer) {
        return !timer->cancelled && !timer->paused && timer->repeat != kRepeatForever;
    });
}

// Called after every cancellation and at the end of each run; the outermost run does the actual
// removal.
void Scheduler::sweep() {
    if (runDepth_ > 0) {
        return;
    }
    // Move the dead out first: their callbacks' captures may run code that schedules.
    std::vector<std::shared_ptr<Timer>> deadTimers;
    std::vector<std::shared_ptr<Update>> deadUpdates;
    auto split = [](auto& list, auto& dead) {
        // The stable form keeps updates_ in priority and scheduling order. The dead items are
        // destroyed when the function returns, after both lists are consistent again.
        auto keep = std::stable_partition(list.begin(), list.end(),
                                          [](const auto& item) { return !item->cancelled; });
        std::move(keep, list.end(), std::back_inserter(dead));
        list.erase(keep, list.end());
    };
    split(timers_, deadTimers);
    split(updates_, deadUpdates);
}

void Scheduler::removeAll() {
    for (auto& timer : timers_) {
        timer->cancelled = true;
    }
    for (auto& update : updates_) {
        update->cancelled = true;
    }
    sweep();
}

}  // namespace engine
