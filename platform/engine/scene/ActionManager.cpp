/*
 * Steps the running actions of every target, with one list entry per node and an index from the
 * node's pointer to that entry. Removal has two stages: retire marks a slot and stops its action
 * at once, and sweep later takes marked slots and empty entries out. While an update is walking
 * the list, sweep does nothing, so actions may add or remove others from inside their step.
 * Queries therefore have to skip slots that are marked but still present.
 */
#include "engine/scene/ActionManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::~ActionManager() {
    removeAll();
}

ActionManager::Entry* ActionManager::find(const Node* target) {
    auto it = index_.find(target);
    // Erasing other list entries does not move this one, so the pointer holds until a sweep drops
    // the entry itself.
    return it == index_.end() ? nullptr : &*it->second;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : &*it->second;
}

void ActionManager::addAction(const RefPtr<Action>& action, Node* target, bool paused) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!action || !target) {
        return;
    }
    // A target is set from start to stop, so a non-null one means the action is still running
    // somewhere.
    if (action->getTarget()) {
        // Stepping one action for two targets would move both by one state.
        log("ActionManager: the action already runs; run a clone of it instead");
        return;
    }
    Entry* entry = find(target);
    if (!entry) {
        // The entry's RefPtr keeps the node alive until the entry is swept. The paused argument
        // counts only here; a target that already has an entry keeps its current state.
        entries_.push_back(Entry{RefPtr<Node>(target), {}, paused});
        index_[target] = std::prev(entries_.end());
        entry = &entries_.back();
    }
    // Stored before the start, so that code called from startWithTarget already finds the action;
    // entry is not used after that call.
    entry->slots.push_back(Slot{action, frame_, false});
    action->startWithTarget(target);
}

void ActionManager::retire(Slot& slot) {
    if (!slot.removed) {
        // Marked before stop is called, so that a removal made from inside stop cannot stop the
        // same action twice.
        slot.removed = true;
        slot.action->stop();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) {
        return;
    }
    for (Entry& entry : entries_) {
        for (Slot& slot : entry.slots) {
            if (slot.action == action && !slot.removed) {
                retire(slot);
                sweep();
                return;
            }
        }
    }
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    if (Entry* entry = find(target)) {
        // Walks by index because stop may add an action to this target, and the growing vector
        // would invalidate iterators.
        for (size_t i = 0; i < entry->slots.size(); ++i) {
            retire(entry->slots[i]);
        }
        sweep();
    }
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    removeByTag(tag, target, false);
}

void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
    removeByTag(tag, target, true);
}

void ActionManager::removeByTag(int tag, const Node* target, bool all) {
    if (Entry* entry = find(target)) {
        for (size_t i = 0; i < entry->slots.size(); ++i) {
            Slot& slot = entry->slots[i];
            if (!slot.removed && slot.action->getTag() == tag) {
                retire(slot);
                if (!all) {
                    break;
                }
            }
        }
        sweep();
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (const Entry* entry = find(target)) {
        for (const Slot& slot : entry->slots) {
            if (!slot.removed && slot.action->getTag() == tag) {
                return slot.action.get();
            }
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = find(target);
    if (!entry) {
        return 0;
    }
    return static_cast<size_t>(std::count_if(entry->slots.begin(), entry->slots.end(),
                                             [](const Slot& slot) { return !slot.removed; }));
}

bool ActionManager::hasFiniteActions() const {
    for (const Entry& entry : entries_) {
        // Paused targets make no progress, so waiting for their actions to finish would never end.
        if (entry.paused) {
            continue;
        }
        for (const Slot& slot : entry.slots) {
            if (!slot.removed && !slot.action->isEndless()) {
                return true;
            }
        }
    }
    return false;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Entry* entry = find(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* entry = find(target)) {
        entry->paused = false;
    }
}

void ActionManager::update(double dt) {
    ENGINE_ASSERT_MAIN_THREAD();
    ++updateDepth_;
    // List iterators stay valid while entries are appended; erasing waits for the sweep.
    const auto end = entries_.end();
    for (auto it = entries_.begin(); it != end; ++it) {
        Entry& entry = *it;
        // Slots appended during this walk were added in this frame and are skipped.
        const size_t count = entry.slots.size();
        // The pause flag is read again for each slot, so a step that pauses its own target holds
        // back the remaining actions in this same pass.
        for (size_t i = 0; i < count && !entry.paused; ++i) {
            if (entry.slots[i].removed || entry.slots[i].addedInFrame == frame_) {
                continue;
            }
            // A reference of its own keeps the action valid for the isDone call even if the step
            // moves the slots.
            RefPtr<Action> action = entry.slots[i].action;
            action->step(dt);
            // The step may have appended slots (reallocating) or removed this one.
            Slot& slot = entry.slots[i];
            if (!slot.removed && action->isDone()) {
                retire(slot);
            }
        }
    }
    --updateDepth_;
    sweep();
}

void ActionManager::sweep() {
    if (updateDepth_ > 0) {
        return;
    }
    // Releasing an action or a target may run destructors that come back here: detach
    // everything dead from the lists first, release it once the lists are consistent.
    std::vector<RefPtr<Action>> deadActions;
    std::list<Entry> deadEntries;
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto& slots = it->slots;
        for (Slot& slot : slots) {
            if (slot.removed) {
                // Moved out first, so that erasing the slots below destroys no action in the
                // middle of the walk.
                deadActions.push_back(std::move(slot.action));
            }
        }
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [](const Slot& slot) { return slot.removed; }),
                    slots.end());
        // Taken before the splice, which moves the node into deadEntries; stepping on from it
        // afterwards would walk the wrong list.
        auto next = std::next(it);
        if (slots.empty()) {
            // The index entry goes while the target is still held; the node itself is released
            // when deadEntries is destroyed on return.
            index_.erase(it->target.get());
            deadEntries.splice(deadEntries.end(), entries_, it);
        }
        it = next;
    }
}

void ActionManager::removeAll() {
    // Raising the depth turns any sweep triggered from a stop call into a no-op, so no entry
    // vanishes under this loop; the one sweep at the end clears everything.
    ++updateDepth_;
    for (Entry& entry : entries_) {
        for (size_t i = 0; i < entry.slots.size(); ++i) {
            retire(entry.slots[i]);
        }
    }
    --updateDepth_;
    sweep();
}

}  // namespace engine
