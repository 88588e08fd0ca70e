#pragma once

#include "engine/scene/Action.h"

namespace engine {

// An action with a known duration whose state is a function of progress: `update(t)` puts
// the target where it belongs at fraction t (0 to 1) of the duration. The composite actions
// (sequence, spawn, repeat, easing) drive their parts through update, which keeps a whole
// tree of actions exact to the engine clock.
//
// Every update first checks the target: when an action is stopped from inside a callback of
// its own tree (a call-function that removes the node), the rest of that update does nothing.
class FiniteTimeAction : public Action {
public:
    double getDuration() const { return duration_; }
    virtual void update(float t) = 0;
    // clone() with the type kept.
    RefPtr<FiniteTimeAction> cloneFinite() const;

protected:
    explicit FiniteTimeAction(double duration) : duration_(duration > 0 ? duration : 0) {}

private:
    double duration_;
};

// Runs over its duration: each step adds the frame's delta and updates to elapsed ÷ duration.
// A duration of 0 completes in its first step.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override;
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(double duration) : FiniteTimeAction(duration) {}

private:
    double elapsed_ = 0;
    bool stepped_ = false;
};

// Happens at once: its first step calls update(1) and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return done_; }

protected:
    ActionInstant() : FiniteTimeAction(0) {}

private:
    bool done_ = false;
};

namespace actionTiming {
// Progress within this much of a boundary counts as having reached it (float frame deltas).
constexpr double kEpsilon = 1e-6;
}  // namespace actionTiming

}  // namespace engine
