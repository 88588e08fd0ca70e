/*
 * Turns frame deltas into progress from 0 to 1 and passes it to the update of the concrete action.
 * Starting resets the state, so one object can run again.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>

namespace engine {

RefPtr<FiniteTimeAction> FiniteTimeAction::cloneFinite() const {
    return staticRefCast<FiniteTimeAction>(clone());
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    stepped_ = false;
}

void ActionInterval::step(double dt) {
    elapsed_ += std::max(0.0, dt);
    // Without this flag an action of duration 0 would count as done before its first step had
    // called update(1).
    stepped_ = true;
    const double duration = getDuration();
    const double progress =
        duration <= 0 || elapsed_ + actionTiming::kEpsilon >= duration ? 1.0 : elapsed_ / duration;
    update(static_cast<float>(progress));
}

bool ActionInterval::isDone() const {
    return stepped_ && elapsed_ + actionTiming::kEpsilon >= getDuration();
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(double) {
    done_ = true;
    update(1);
}

}  // namespace engine
