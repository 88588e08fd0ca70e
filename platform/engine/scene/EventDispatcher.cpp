/*
 * Routes touches and back presses to registered listeners. For each event, activeListeners prunes
 * the registration list, numbers the visible tree of the running scene and returns the usable
 * listeners of one kind, topmost first. The touch methods update touches_ and then call dispatch,
 * which offers a new touch to one-by-one listeners and records the takers in claims_; later phases
 * reach only those takers among the one-by-one listeners. Callbacks may change registrations, so
 * delivery walks a snapshot and checks each listener again before calling it.
 */
#include "engine/scene/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Numbers every visible node of the tree in drawing order (later = drawn above).
void numberInDrawOrder(const Node& node, std::unordered_map<const Node*, size_t>& order) {
    // An invisible node hides its whole subtree: none of it gets a number, and activeListeners
    // skips nodes without one.
    if (!node.isVisible()) {
        return;
    }
    const auto& children = node.getChildren();
    size_t i = 0;
    // Children with negative z are drawn behind their parent, so they are numbered first. This
    // relies on children being sorted by z: leaf children at -1, 0 and 2 get 0, 2 and 3, and the
    // parent gets 1.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        numberInDrawOrder(*children[i], order);
    }
    order.emplace(&node, order.size());
    for (; i < children.size(); ++i) {
        numberInDrawOrder(*children[i], order);
    }
}

}  // namespace

void EventDispatcher::addListener(const RefPtr<TouchListenerOneByOne>& listener, Node* node) {
    add(listener, node, Registration::Kind::OneByOne);
}

void EventDispatcher::addListener(const RefPtr<TouchListenerAllAtOnce>& listener, Node* node) {
    add(listener, node, Registration::Kind::AllAtOnce);
}

void EventDispatcher::addListener(const RefPtr<BackKeyListener>& listener, Node* node) {
    add(listener, node, Registration::Kind::BackKey);
}

void EventDispatcher::add(RefPtr<Ref> listener, Node* node, Registration::Kind kind) {
    ENGINE_ASSERT_MAIN_THREAD();
    // A listener can be registered once only; adding it again, even for another node, leaves the
    // first registration as it is.
    if (!listener || !node || isRegistered(listener.get())) {
        return;
    }
    registrations_.push_back(Registration{std::move(listener), WeakPtr<Node>(node), kind});
}

bool EventDispatcher::isRegistered(const Ref* listener) const {
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const auto& r) { return !r.removed && r.listener.get() == listener; });
}

void EventDispatcher::removeListener(const Ref* listener) {
    for (auto& r : registrations_) {
        if (r.listener.get() == listener) {
            r.removed = true;
        }
    }
    prune();
}

void EventDispatcher::removeListenersForNode(const Node* node) {
    for (auto& r : registrations_) {
        if (r.node.address() == node) {
            r.removed = true;
        }
    }
    prune();
}

void EventDispatcher::removeAllListeners() {
    for (auto& r : registrations_) {
        r.removed = true;
    }
    prune();
}

void EventDispatcher::prune() {
    // Releasing a listener may release captures that come back here; detach first.
    std::vector<Registration> dead;
    // The partition must be stable because registration order decides between listeners of the
    // same node.
    auto keep = std::stable_partition(
        registrations_.begin(), registrations_.end(),
        [](const Registration& r) { return !r.removed && !r.node.expired(); });
    std::move(keep, registrations_.end(), std::back_inserter(dead));
    registrations_.erase(keep, registrations_.end());
}

bool EventDispatcher::isEnabled(const Registration& r) {
    switch (r.kind) {
        // The casts depend on kind matching the listener's real type, which the addListener
        // overloads ensure by setting the two together.
        case Registration::Kind::OneByOne:
            return static_cast<const TouchListenerOneByOne*>(r.listener.get())->isEnabled();
        case Registration::Kind::AllAtOnce:
            return static_cast<const TouchListenerAllAtOnce*>(r.listener.get())->isEnabled();
        case Registration::Kind::BackKey:
            return static_cast<const BackKeyListener*>(r.listener.get())->isEnabled();
    }
    return false;
}

std::vector<EventDispatcher::ActiveListener> EventDispatcher::activeListeners(
    Registration::Kind kind) {
    // Pruning comes first because the ranking below stores indexes into registrations_, which must
    // not shift before the result is built.
    prune();
    std::vector<ActiveListener> result;
    Scene* scene = Director::getInstance().getRunningScene();
    if (!scene) {
        return result;
    }
    std::unordered_map<const Node*, size_t> order;
    numberInDrawOrder(*scene, order);
    std::vector<std::pair<size_t, size_t>> ranked;  // (draw order, registration index)
    for (size_t i = 0; i < registrations_.size(); ++i) {
        const Registration& r = registrations_[i];
        const Node* node = r.node.address();
        if (r.kind != kind || !node || !node->isRunning() || !isEnabled(r)) {
            continue;
        }
        auto found = order.find(node);
        if (found != order.end()) {
            ranked.emplace_back(found->second, i);
        }
    }
    // Highest draw order first, then earliest registration: (3,0), (5,2), (5,1) becomes (5,1),
    // (5,2), (3,0).
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    for (const auto& [drawOrder, i] : ranked) {
        // The result holds strong references, so listeners and nodes outlive a callback that
        // removes them.
        result.push_back({registrations_[i].listener, registrations_[i].node.lock(), kind});
    }
    return result;
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    if (touches_.count(id)) {
        touchCancelled(id);
    }
    Touch touch(id, location, Director::getInstance().now());
    touches_[id] = touch;
    dispatch(Phase::Began, touch);
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) {
        return;
    }
    it->second.moveTo(location);
    // Dispatch gets a copy, since a callback may end this touch and erase the map entry.
    const Touch touch = it->second;
    dispatch(Phase::Moved, touch);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    finishTouch(id, Phase::Ended, &location);
}

void EventDispatcher::touchCancelled(int id) {
    finishTouch(id, Phase::Cancelled, nullptr);
}

void EventDispatcher::finishTouch(int id, Phase phase, const Vec2* location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) {
        return;
    }
    if (location) {
        it->second.moveTo(*location);
    }
    const Touch touch = it->second;
    // Erased before dispatch, so a callback that cancels touches cannot finish this one twice. The
    // claims stay until afterwards because dispatch reads them.
    touches_.erase(it);
    dispatch(phase, touch);
    claims_.erase(id);
}

void EventDispatcher::cancelAllTouches() {
    // Starts from the front again each time, as callbacks may change the map and invalidate an
    // iterator.
    while (!touches_.empty()) {
        touchCancelled(touches_.begin()->first);
    }
}

void EventDispatcher::dispatch(Phase phase, const Touch& touch) {
    ENGINE_ASSERT_MAIN_THREAD();
    bool swallowed = false;
    const auto oneByOne = activeListeners(Registration::Kind::OneByOne);
    if (phase == Phase::Began) {
        claims_[touch.getId()].clear();
        for (const auto& active : oneByOne) {
            if (!isRegistered(active.listener.get())) {
                continue;  // removed by an earlier callback of this event
            }
            auto* listener = static_cast<TouchListenerOneByOne*>(active.listener.get());
            const auto began = listener->onTouchBegan;  // the listener may replace its callbacks
            if (began && began(touch)) {
                // A listener that takes the touch without swallowing it lets those below take it
                // too. With A not swallowing, then B swallowing, then C, the claims are A and B,
                // and C is never asked.
                claims_[touch.getId()].push_back(active.listener);
                if (listener->isSwallowTouches()) {
                    swallowed = true;
                    break;
                }
            }
        }
    } else {
        // Only the listeners that took the touch, in the order they took it, while active.
        const auto claimed = claims_[touch.getId()];
        // Walks a copy, since a callback can change claims_ by way of a nested touch call. A
        // claimant that is hidden or disabled now is skipped but keeps its claim, so it hears
        // later phases once it is active again.
        for (const auto& ref : claimed) {
            auto activeIt = std::find_if(oneByOne.begin(), oneByOne.end(),
                                         [&](const auto& a) { return a.listener == ref; });
            if (activeIt == oneByOne.end() || !isRegistered(ref.get())) {
                continue;
            }
            auto* listener = static_cast<TouchListenerOneByOne*>(ref.get());
            const auto& callback = phase == Phase::Moved   ? listener->onTouchMoved
                                   : phase == Phase::Ended ? listener->onTouchEnded
                                                           : listener->onTouchCancelled;
            if (callback) {
                const auto call = callback;  // the listener may drop its own callbacks
                call(touch);
            }
            if (listener->isSwallowTouches()) {
                swallowed = true;
                break;
            }
        }
    }
    if (swallowed) {
        return;
    }
    // All-at-once callbacks take a list, but each event here carries exactly one touch.
    const std::vector<Touch> touches{touch};
    for (const auto& active : activeListeners(Registration::Kind::AllAtOnce)) {
        if (!isRegistered(active.listener.get())) {
            continue;
        }
        auto* listener = static_cast<TouchListenerAllAtOnce*>(active.listener.get());
        const auto& callback = phase == Phase::Began   ? listener->onTouchesBegan
                               : phase == Phase::Moved ? listener->onTouchesMoved
                               : phase == Phase::Ended ? listener->onTouchesEnded
                                                       : listener->onTouchesCancelled;
        if (callback) {
            const auto call = callback;
            call(touches);
        }
    }
}

void EventDispatcher::backKeyPressed() {
    // Nothing swallows a back press: each active listener is called, topmost first, unless an
    // earlier callback has removed it.
    for (const auto& active : activeListeners(Registration::Kind::BackKey)) {
        auto* listener = static_cast<BackKeyListener*>(active.listener.get());
        if (isRegistered(listener) && listener->onBackPressed) {
            const auto call = listener->onBackPressed;
            call();
        }
    }
}

}  // namespace engine
