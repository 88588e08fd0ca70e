/*
 * Passes reshaped progress to a wrapped action: each update runs t through the curve and hands the
 * result to the inner action. Start and stop are forwarded too, so the inner action begins and
 * ends with its wrapper.
 */
#include "engine/actions/EaseActions.h"

#include <cmath>

namespace engine {

void EaseAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
    innerRunning_ = true;
}

void EaseAction::stop() {
    // A stop before any start, or a second one, skips the inner action.
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

void EaseAction::update(float t) {
    if (target_) {
        inner_->update(t >= 1 ? 1.0f : ease(t));
    }
}

RefPtr<EaseExponentialOut> EaseExponentialOut::create(const RefPtr<FiniteTimeAction>& inner) {
    return inner ? adoptRef(new EaseExponentialOut(inner)) : nullptr;
}

float EaseExponentialOut::ease(float t) const {
    // At t = 0.5 this gives 1 - 2^-5 = 0.96875; at t = 1 the formula alone would stop at about
    // 0.999.
    return t >= 1 ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
}

RefPtr<Action> EaseExponentialOut::clone() const {
    return tagged(create(inner()->cloneFinite()));
}

RefPtr<EaseQuadraticIn> EaseQuadraticIn::create(const RefPtr<FiniteTimeAction>& inner) {
    return inner ? adoptRef(new EaseQuadraticIn(inner)) : nullptr;
}

RefPtr<Action> EaseQuadraticIn::clone() const {
    return tagged(create(inner()->cloneFinite()));
}

}  // namespace engine
