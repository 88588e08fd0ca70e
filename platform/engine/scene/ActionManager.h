#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/scene/Action.h"

namespace engine {

// Runs every action of every node; owned by the Director. Main thread only.
//
// Timing: the director calls `beginFrame` at the start of a frame and `update(dt)` in the
// frame's action phase. An action added during a frame, or between two frames, is first
// stepped in the following frame with that frame's full delta; so an action of duration D
// started after frame k finishes in the first frame whose time is at least t(k) + D.
//
// Actions may be added and removed from inside running actions (a call-function that stops or
// starts others, or removes its own node): removed actions are never stepped again, and every
// target stays alive until the manager is done with it.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Starts `action` on `target` (calls startWithTarget now). `paused` actions wait for
    // resumeTarget. An action that already runs (here or inside another action) is refused
    // with a log line: run a clone.
    void addAction(const RefPtr<Action>& action, Node* target, bool paused);

    void removeAction(Action* action);
    void removeAllActionsFromTarget(const Node* target);
    // The first action of `target` with `tag`.
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsByTag(int tag, const Node* target);

    // The first running action of `target` with `tag`, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // True while any action that can finish on its own is running (not paused).
    bool hasFiniteActions() const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void beginFrame() { ++frame_; }
    void update(double dt);
    // Stops and drops everything (director reset).
    void removeAll();

private:
    struct Slot {
        RefPtr<Action> action;
        uint64_t addedInFrame = 0;
        bool removed = false;
    };
    struct Entry {
        RefPtr<Node> target;
        std::vector<Slot> slots;
        bool paused = false;
    };

    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    // The first (or every) action of `target` with `tag`.
    void removeByTag(int tag, const Node* target, bool all);
    // Marks a slot removed and stops its action (once).
    void retire(Slot& slot);
    // Erases removed slots and empty entries; never while `update` walks the lists.
    void sweep();

    std::list<Entry> entries_;
    std::unordered_map<const Node*, std::list<Entry>::iterator> index_;
    uint64_t frame_ = 0;
    int updateDepth_ = 0;
};

}  // namespace engine
