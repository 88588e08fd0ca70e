#pragma once

#include <map>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Touch.h"
#include "engine/scene/TouchListener.h"

namespace engine {

// Delivers touches and the back key to listeners attached to nodes; owned by the Director.
// Main thread only.
//
// Order: topmost first by drawing order in the running scene (a node drawn later is above one
// drawn earlier; listeners of the same node in the order they were added). One-by-one
// listeners go first; all-at-once listeners then get what no swallowing listener took.
//
// The dispatcher holds its listeners but not their nodes: a listener whose node died is
// dropped. Pitfall: a listener's callbacks must not hold their own node strongly (capture a
// raw pointer or a WeakPtr), or the node can never die. Listeners added while an event is
// delivered get the next event.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addListener(const RefPtr<TouchListenerOneByOne>& listener, Node* node);
    void addListener(const RefPtr<TouchListenerAllAtOnce>& listener, Node* node);
    void addListener(const RefPtr<BackKeyListener>& listener, Node* node);
    void removeListener(const Ref* listener);
    void removeListenersForNode(const Node* node);
    void removeAllListeners();

    // Touch input in world space (design units). A began with an id that is already down
    // first cancels the old touch; moves and ends of unknown ids are ignored.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id);
    // Cancels every touch that is down (the app went to the background).
    void cancelAllTouches();
    bool isTouchDown(int id) const { return touches_.count(id) != 0; }

    void backKeyPressed();

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Registration {
        RefPtr<Ref> listener;
        WeakPtr<Node> node;
        enum class Kind { OneByOne, AllAtOnce, BackKey } kind;
        bool removed = false;
    };
    struct ActiveListener {
        RefPtr<Ref> listener;
        RefPtr<Node> node;  // alive while its callback runs
        Registration::Kind kind;
    };

    void add(RefPtr<Ref> listener, Node* node, Registration::Kind kind);
    // Active listeners of `kind`, topmost first.
    std::vector<ActiveListener> activeListeners(Registration::Kind kind);
    bool isRegistered(const Ref* listener) const;
    static bool isEnabled(const Registration& registration);
    void dispatch(Phase phase, const Touch& touch);
    // Ends a touch (ended at `location`, or cancelled where it was when null).
    void finishTouch(int id, Phase phase, const Vec2* location);
    void prune();

    std::vector<Registration> registrations_;
    std::map<int, Touch> touches_;
    // Per touch id, the one-by-one listeners that took it at began, in delivery order.
    std::map<int, std::vector<RefPtr<Ref>>> claims_;
};

}  // namespace engine
