#pragma once

#include <functional>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/Touch.h"

namespace engine {

// Listeners are attached to a node with EventDispatcher::addListener; they are active only
// while that node runs and is visible (with every ancestor) and the listener is enabled.
// Callbacks run on the main thread; unset callbacks are skipped.

// Sees one touch at a time. The dispatcher does no hit test: onTouchBegan decides whether the
// touch is for it (usually node->hitTest(touch.getLocation())). A touch belongs to the
// listener only when onTouchBegan returned true; then it also gets that touch's moved, ended
// or cancelled. A swallowing listener that took a touch hides it from every listener below.
class TouchListenerOneByOne : public Ref {
public:
    static RefPtr<TouchListenerOneByOne> create();

    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;

    bool isSwallowTouches() const { return swallowTouches_; }
    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    TouchListenerOneByOne() = default;
    bool swallowTouches_ = false;
    bool enabled_ = true;
};

// Sees every touch that no swallowing listener above took, in every phase, without having to
// claim it (after all one-by-one listeners had their turn).
class TouchListenerAllAtOnce : public Ref {
public:
    static RefPtr<TouchListenerAllAtOnce> create();

    using Callback = std::function<void(const std::vector<Touch>&)>;
    Callback onTouchesBegan;
    Callback onTouchesMoved;
    Callback onTouchesEnded;
    Callback onTouchesCancelled;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    TouchListenerAllAtOnce() = default;
    bool enabled_ = true;
};

// The device back key (Escape on a desktop). Every active listener is told, topmost first.
class BackKeyListener : public Ref {
public:
    static RefPtr<BackKeyListener> create(std::function<void()> onBackPressed);

    std::function<void()> onBackPressed;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    BackKeyListener() = default;
    bool enabled_ = true;
};

}  // namespace engine
