/*
 * Composite actions that turn their own progress into a time in seconds and drive their parts from
 * it. A part goes through startWithTarget, update and stop, with update(1) before the stop when it
 * completes. Callbacks inside a part may stop the whole tree, which shows as a null target_, so
 * the loops test it again after updating a part. The started, finished and pass fields make sure
 * that a stop reaches only parts that are running.
 */
#include "engine/actions/CompositeActions.h"

#include <algorithm>

namespace engine {

namespace {

using actionTiming::kEpsilon;

std::vector<RefPtr<FiniteTimeAction>> withoutNulls(std::vector<RefPtr<FiniteTimeAction>> list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    return list;
}

// Parts hold running state such as elapsed time and target, so a cloned composite needs its own
// copies instead of sharing them.
std::vector<RefPtr<FiniteTimeAction>> clones(const std::vector<RefPtr<FiniteTimeAction>>& list) {
    std::vector<RefPtr<FiniteTimeAction>> copies;
    copies.reserve(list.size());
    for (const auto& action : list) {
        copies.push_back(action->cloneFinite());
    }
    return copies;
}

}  // namespace

// --- Sequence ---

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    actions = withoutNulls(std::move(actions));
    double duration = 0;
    for (const auto& action : actions) {
        duration += action->getDuration();
    }
    return adoptRef(new Sequence(std::move(actions), duration));
}

Sequence::Sequence(std::vector<RefPtr<FiniteTimeAction>> actions, double duration)
    : ActionInterval(duration), actions_(std::move(actions)) {}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        // Cleared before the call, so a nested stop of this sequence does not stop the same part
        // twice.
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // At the end the exact duration is used, not a product with a float.
    const double time = t >= 1 ? getDuration() : t * getDuration();
    double partStart = 0;
    for (size_t i = 0; i < current_; ++i) {
        partStart += actions_[i]->getDuration();
    }
    // One update can pass several parts. With parts of 1 s, 0 s and 2 s, t = 0.5 is 1.5 s: the
    // first two complete and the third gets (1.5 - 1) / 2 = 0.25.
    while (target_ && current_ < actions_.size()) {
        // Holds the part while its own callbacks run.
        const RefPtr<FiniteTimeAction> part = actions_[current_];
        const double partDuration = part->getDuration();
        if (!currentStarted_) {
            currentStarted_ = true;
            part->startWithTarget(target_);
        }
        if (t >= 1 || time + kEpsilon >= partStart + partDuration) {
            part->update(1);
            if (!target_) {
                return;  // the part stopped this sequence
            }
            currentStarted_ = false;
            part->stop();
            ++current_;
            partStart += partDuration;
            continue;
        }
        part->update(static_cast<float>((time - partStart) / partDuration));
        return;
    }
}

RefPtr<Action> Sequence::clone() const {
    return tagged(create(clones(actions_)));
}

// --- Spawn ---

RefPtr<Spawn> Spawn::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    actions = withoutNulls(std::move(actions));
    double duration = 0;
    for (const auto& action : actions) {
        duration = std::max(duration, action->getDuration());
    }
    return adoptRef(new Spawn(std::move(actions), duration));
}

Spawn::Spawn(std::vector<RefPtr<FiniteTimeAction>> actions, double duration)
    : ActionInterval(duration), actions_(std::move(actions)) {}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Reset before the parts start, since update skips those marked finished.
    finished_.assign(actions_.size(), false);
    for (const auto& action : actions_) {
        action->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        // finished_ is empty until the first start, so a stop before that must not index it.
        if (i < finished_.size() && !finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const double time = t >= 1 ? getDuration() : t * getDuration();
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) {
            continue;
        }
        const RefPtr<FiniteTimeAction> part = actions_[i];
        const double partDuration = part->getDuration();
        // Shorter parts end early: with 1 s and 3 s, t = 0.5 is 1.5 s, so the first completes and
        // the second gets 0.5.
        if (t >= 1 || time + kEpsilon >= partDuration) {
            part->update(1);
            // A callback in the part may have stopped this spawn, and stop has then already marked
            // and stopped the part.
            if (target_ && !finished_[i]) {
                finished_[i] = true;
                part->stop();
            }
        } else {
            part->update(static_cast<float>(time / partDuration));
        }
    }
}

RefPtr<Action> Spawn::clone() const {
    return tagged(create(clones(actions_)));
}

// --- Repeat ---

RefPtr<Repeat> Repeat::create(const RefPtr<FiniteTimeAction>& action, unsigned times) {
    if (!action) {
        return nullptr;
    }
    return adoptRef(new Repeat(action, times));
}

// With times at 0 the duration is 0 too: the first step ends the action and the part never starts.
Repeat::Repeat(const RefPtr<FiniteTimeAction>& action, unsigned times)
    : ActionInterval(action->getDuration() * times), action_(action), times_(times) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    passes_ = 0;
    passStarted_ = false;
}

void Repeat::stop() {
    if (passStarted_) {
        passStarted_ = false;
        action_->stop();
    }
    ActionInterval::stop();
}

void Repeat::completePass() {
    action_->update(1);
    // A pass whose callback stopped the repeat is not counted, and stop has already ended the
    // part.
    if (target_) {
        passStarted_ = false;
        action_->stop();
        ++passes_;
    }
}

void Repeat::update(float t) {
    const double passDuration = action_->getDuration();
    const double time = t >= 1 ? getDuration() : t * getDuration();
    while (target_ && passes_ < times_) {
        if (!passStarted_) {
            passStarted_ = true;
            action_->startWithTarget(target_);
        }
        // Computed from the pass count, so rounding does not build up. For three passes of 2 s, t
        // = 0.75 is 4.5 s: the passes ending at 2 and 4 complete, and the third gets 0.25.
        const double passEnd = passDuration * (passes_ + 1);
        if (t >= 1 || time + kEpsilon >= passEnd) {
            completePass();
            continue;
        }
        action_->update(static_cast<float>((time - passDuration * passes_) / passDuration));
        return;
    }
}

RefPtr<Action> Repeat::clone() const {
    return tagged(create(action_->cloneFinite(), times_));
}

// --- RepeatForever ---

RefPtr<RepeatForever> RepeatForever::create(const RefPtr<FiniteTimeAction>& action) {
    if (!action) {
        return nullptr;
    }
    return adoptRef(new RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    passTime_ = 0;
    // The part starts here, not in the first step, so it is running whenever target_ is set; stop
    // relies on that.
    action_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) {
        action_->stop();
    }
    Action::stop();
}

void RepeatForever::step(double dt) {
    const double passDuration = action_->getDuration();
    passTime_ += std::max(0.0, dt);
    // Every pass that ended in this frame completes, and the next starts where it ended.
    while (target_ && (passDuration <= 0 || passTime_ + kEpsilon >= passDuration)) {
        action_->update(1);
        if (!target_) {
            return;
        }
        action_->stop();
        action_->startWithTarget(target_);
        // A part without duration would keep this loop running forever, so the step ends after one
        // pass.
        if (passDuration <= 0) {
            passTime_ = 0;
            return;
        }
        // With passes of 1 s, 0.9 s plus a frame of 0.3 s leaves 0.2 s for the next pass. The
        // limit at 0 covers a pass completed slightly early through the epsilon.
        passTime_ = std::max(0.0, passTime_ - passDuration);
    }
    if (target_) {
        // The division is sound because a duration of 0 has already returned inside the loop.
        action_->update(static_cast<float>(passTime_ / passDuration));
    }
}

RefPtr<Action> RepeatForever::clone() const {
    return tagged(create(action_->cloneFinite()));
}

}  // namespace engine
