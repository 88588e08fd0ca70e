#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Runs an interval action with its progress reshaped by an easing curve; same duration.
class EaseAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // The curve: maps progress 0..1 to eased progress, with ease(0) = 0 and ease(1) = 1.
    virtual float ease(float t) const = 0;

protected:
    explicit EaseAction(const RefPtr<FiniteTimeAction>& inner)
        : ActionInterval(inner->getDuration()), inner_(inner) {}
    const RefPtr<FiniteTimeAction>& inner() const { return inner_; }

private:
    RefPtr<FiniteTimeAction> inner_;
    bool innerRunning_ = false;
};

// Fast start, slow finish: 1 − 2^(−10·t) (exactly 1 at t = 1).
class EaseExponentialOut : public EaseAction {
public:
    // Null when `inner` is null.
    static RefPtr<EaseExponentialOut> create(const RefPtr<FiniteTimeAction>& inner);
    float ease(float t) const override;
    RefPtr<Action> clone() const override;

private:
    using EaseAction::EaseAction;
};

// Slow start: t².
class EaseQuadraticIn : public EaseAction {
public:
    // Null when `inner` is null.
    static RefPtr<EaseQuadraticIn> create(const RefPtr<FiniteTimeAction>& inner);
    float ease(float t) const override { return t * t; }
    RefPtr<Action> clone() const override;

private:
    using EaseAction::EaseAction;
};

}  // namespace engine
