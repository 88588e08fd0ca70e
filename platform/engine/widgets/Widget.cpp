/*
 * Turns the raw touches of a dispatcher listener into press state, touch events and clicks. A
 * touch that is accepted sets tracking_, and until that flag is cleared the widget reports to its
 * own callbacks; ancestors are offered the touch before those callbacks run. An ancestor may call
 * cancelTouch from inside that offer, which is why the handlers look at tracking_ again
 * afterwards. The listener is registered while the widget is in a running scene, between onEnter
 * and onExit.
 */
#include "engine/widgets/Widget.h"

#include "engine/base/MainThread.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<Widget> Widget::create() {
    auto widget = adoptRef(new Widget());
    return widget->init() ? widget : nullptr;
}

bool Widget::init() {
    if (!Node::init()) {
        return false;
    }
    listener_ = TouchListenerOneByOne::create();
    listener_->setSwallowTouches(swallowTouches_);
    // Matches touchEnabled_, which starts false; setTouchEnabled changes both together.
    listener_->setEnabled(false);
    // The dispatcher keeps the listener, not the widget: the callbacks hold it weakly.
    WeakPtr<Widget> self(this);
    listener_->onTouchBegan = [self](const Touch& touch) {
        auto widget = self.lock();
        return widget && widget->onTouchBegan(touch);
    };
    listener_->onTouchMoved = [self](const Touch& touch) {
        if (auto widget = self.lock()) {
            widget->onTouchMoved(touch);
        }
    };
    listener_->onTouchEnded = [self](const Touch& touch) {
        if (auto widget = self.lock()) {
            widget->onTouchEnded(touch);
        }
    };
    listener_->onTouchCancelled = [self](const Touch& touch) {
        if (auto widget = self.lock()) {
            widget->onTouchCancelled(touch);
        }
    };
    return true;
}

void Widget::onEnter() {
    Node::onEnter();
    Director::getInstance().getEventDispatcher().addListener(listener_, this);
}

void Widget::onExit() {
    Director::getInstance().getEventDispatcher().removeListener(listener_.get());
    // A touch in progress is dropped without a CANCELED to the callbacks; only the pressed look is
    // reset.
    tracking_ = false;
    setHighlighted(false);
    Node::onExit();
}

void Widget::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    listener_->setEnabled(enabled);
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    listener_->setSwallowTouches(swallow);
}

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (!enabled) {
        // Written directly rather than through setHighlighted, so that onPressStateChanged runs
        // once, with both flags already final. A touch in progress stays tracked and ends as
        // CANCELED, because onTouchEnded checks enabled_.
        highlighted_ = false;
    }
    onPressStateChanged();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        onPressStateChanged();
    }
}

bool Widget::isPointInside(const Vec2& worldPoint) const {
    return hitTestVisible(worldPoint);
}

// Nearest ancestor that is a widget; plain nodes in between are skipped, and null means there is
// none.
Widget* Widget::parentWidget() const {
    for (Node* up = getParent(); up; up = up->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(up)) {
            return widget;
        }
    }
    return nullptr;
}

// Climbs one widget at a time with the sender unchanged, so an override higher up still knows
// which widget was touched. An override that doesn't call on ends the climb.
void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, const Touch& touch) {
    if (Widget* parent = parentWidget()) {
        parent->interceptTouchEvent(event, sender, touch);
    }
}

void Widget::notify(TouchEventType event) {
    RefPtr<Widget> keepAlive(this);  // a listener may remove the widget
    if (touchCallback_) {
        touchCallback_(this, event);
    }
    // The touch callback hears ENDED before the click callback runs. CANCELED never makes a click.
    if (event == TouchEventType::ENDED && clickCallback_) {
        clickCallback_(this);
    }
}

bool Widget::onTouchBegan(const Touch& touch) {
    if (!touchEnabled_ || !enabled_ || !isVisibleInTree() || !isPointInside(touch.getLocation())) {
        return false;
    }
    // Set before the ancestors are told, since cancelTouch does nothing while the flag is off.
    tracking_ = true;
    touchBegan_ = touch.getLocation();
    setHighlighted(true);
    interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    notify(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(const Touch& touch) {
    if (!tracking_) {
        // Cancelled because an enclosing scroll view took the drag: it still follows.
        interceptTouchEvent(TouchEventType::MOVED, this, touch);
        return;
    }
    touchMoved_ = touch.getLocation();
    setHighlighted(isPointInside(touchMoved_));
    interceptTouchEvent(TouchEventType::MOVED, this, touch);
    // The offer above may have led to cancelTouch, which has already reported CANCELED; a MOVED
    // must not follow it.
    if (tracking_) {
        notify(TouchEventType::MOVED);
    }
}

void Widget::onTouchEnded(const Touch& touch) {
    if (!tracking_) {
        interceptTouchEvent(TouchEventType::ENDED, this, touch);
        return;
    }
    // Cleared before the offer, so a cancelTouch from an ancestor has no effect now and the touch
    // gets a single closing event.
    tracking_ = false;
    touchEnded_ = touch.getLocation();
    // Must be read before the reset below. It holds the result of the last move or, without moves,
    // of the press: a finger that slid out gives false and so CANCELED.
    const bool inside = highlighted_;
    setHighlighted(false);
    interceptTouchEvent(TouchEventType::ENDED, this, touch);
    // Released outside: the touch did not make a click.
    notify(inside && enabled_ ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::onTouchCancelled(const Touch& touch) {
    // Ancestors go first and may cancel the touch themselves; the check that follows then prevents
    // a second CANCELED.
    interceptTouchEvent(TouchEventType::CANCELED, this, touch);
    if (tracking_) {
        tracking_ = false;
        setHighlighted(false);
        notify(TouchEventType::CANCELED);
    }
}

void Widget::beginClip(Renderer& renderer, const Transform& nodeToWorld) {
    // The clip is given in world space: the content rectangle, with its corner at the node's
    // origin, is put through the node's transform. Each push needs the matching pop in endClip.
    renderer.pushClip(nodeToWorld.applyToRect(Rect({}, getContentSize())));
}

void Widget::endClip(Renderer& renderer) {
    renderer.popClip();
}

// With tracking_ off, later moves and the release of the same finger go only to the ancestors,
// which lets a scroll view keep following the drag.
void Widget::cancelTouch() {
    if (tracking_) {
        tracking_ = false;
        setHighlighted(false);
        notify(TouchEventType::CANCELED);
    }
}

}  // namespace engine
