#pragma once

#include "engine/scene/Ref.h"

namespace engine {

class Node;

// Something that changes a node over engine time (move, fade, a sequence, ...).
//
// An action runs on one target at a time: `Node::runAction` hands it to the director's
// ActionManager, which calls `startWithTarget`, then `step` once per frame with the frame's
// delta until `isDone`, then `stop`. The manager holds the target while the action runs, so a
// node removed from the tree without cleanup stays alive until its actions end. To run the
// same action on two nodes, run a `clone()` on the second. Main thread only.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // Binds the action to `target` and resets its progress; also called on every restart by
    // the repeating actions.
    virtual void startWithTarget(Node* target);
    // Called once when the action ends or is removed; the target is forgotten.
    virtual void stop();
    // Advances by `dt` seconds of engine time.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    // True for actions that never finish on their own (repeat forever); tests that run the
    // engine "until idle" ignore them.
    virtual bool isEndless() const { return false; }
    // A fresh, unstarted copy (same parameters and tag).
    virtual RefPtr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    // For clone(): gives `copy` this action's tag.
    RefPtr<Action> tagged(RefPtr<Action> copy) const {
        if (copy) {
            copy->setTag(tag_);
        }
        return copy;
    }

    Node* target_ = nullptr;  // not owned; valid between startWithTarget and stop

private:
    int tag_ = kInvalidTag;
};

}  // namespace engine
