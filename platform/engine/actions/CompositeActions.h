#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"

namespace engine {

// Actions built of other actions. Their parts are owned by them and started on the same
// target; null parts are left out.

// The parts of a composite, in order: actionList(move, fade, call).
template <typename... Actions>
std::vector<RefPtr<FiniteTimeAction>> actionList(const Actions&... actions) {
    return {RefPtr<FiniteTimeAction>(actions)...};
}

// The parts one after another; a part starts at the exact moment the previous one ends, even
// inside one frame, so instant parts (call-functions) run in order at their moments.
class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <typename... Actions>
    static RefPtr<Sequence> create(const Actions&... actions) {
        return create(actionList(actions...));
    }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

private:
    Sequence(std::vector<RefPtr<FiniteTimeAction>> actions, double duration);

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    size_t current_ = 0;
    bool currentStarted_ = false;
};

// The parts at the same time; as long as the longest.
class Spawn : public ActionInterval {
public:
    static RefPtr<Spawn> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <typename... Actions>
    static RefPtr<Spawn> create(const Actions&... actions) {
        return create(actionList(actions...));
    }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

private:
    Spawn(std::vector<RefPtr<FiniteTimeAction>> actions, double duration);

    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<bool> finished_;
};

// The part `times` times in a row (restarted each time, so it starts from where the node is).
class Repeat : public ActionInterval {
public:
    static RefPtr<Repeat> create(const RefPtr<FiniteTimeAction>& action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

private:
    Repeat(const RefPtr<FiniteTimeAction>& action, unsigned times);
    // Runs one whole pass of the part.
    void completePass();

    RefPtr<FiniteTimeAction> action_;
    unsigned times_;
    unsigned passes_ = 0;
    bool passStarted_ = false;
};

// The part again and again until stopped; time left over at the end of a pass goes into the
// next. A part of duration 0 runs once per frame.
class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(const RefPtr<FiniteTimeAction>& action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    bool isEndless() const override { return true; }
    RefPtr<Action> clone() const override;

private:
    explicit RepeatForever(const RefPtr<FiniteTimeAction>& action) : action_(action) {}

    RefPtr<FiniteTimeAction> action_;
    double passTime_ = 0;
};

}  // namespace engine
