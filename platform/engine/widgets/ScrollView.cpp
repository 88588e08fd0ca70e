/*
 * Moves one inner container behind a clipped view, by finger, by timed animation or by leftover
 * flick speed. Touches arrive through interceptTouchEvent(), which turns them into moveInner()
 * calls and hands over to endDrag() on release; that either springs the content back or sets
 * velocity_. update() then advances the animation if there is one, otherwise the inertia, so the
 * two do not run together. Code that moves the container also refreshes topGap_, since doLayout()
 * rebuilds the vertical position from it after a size change.
 */
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Director.h"

namespace engine {

namespace {
constexpr float kDragThreshold = 12;  // design units before a touch becomes a drag
constexpr float kBounceBackSeconds = 0.3f;
constexpr float kInertiaFriction = 4;    // velocity decays by e^-4 per second
constexpr float kInertiaStopSpeed = 15;  // units per second
constexpr double kVelocityWindow = 0.1;  // seconds of samples for the flick speed
}  // namespace

RefPtr<ScrollView> ScrollView::create() {
    auto view = adoptRef(new ScrollView());
    return view->init() ? view : nullptr;
}

bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    inner_ = Layout::create();
    inner_->setAnchorPoint({0, 0});
    // Goes to the base class directly: this class's own addChild() forwards to inner_, which would
    // make the container a child of itself.
    Node::addChild(inner_, 1);
    setClippingEnabled(true);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

// A position set before the view entered the scene is still pending and is clamped here against
// the sizes known by now.
void ScrollView::onEnter() {
    Layout::onEnter();
    doLayout();
}

void ScrollView::addChild(const RefPtr<Node>& child) {
    inner_->addChild(child);
}

void ScrollView::addChild(const RefPtr<Node>& child, int zOrder) {
    inner_->addChild(child, zOrder);
}

void ScrollView::addChild(const RefPtr<Node>& child, int zOrder, int tag) {
    inner_->addChild(child, zOrder, tag);
}

void ScrollView::addChild(const RefPtr<Node>& child, int zOrder, const std::string& name) {
    inner_->addChild(child, zOrder, name);
}

void ScrollView::onSizeChanged() {
    // The container exists only once init() has made it, so a size change before that has nothing
    // to lay out.
    if (inner_) {
        doLayout();
    }
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    inner_->setContentSize({std::max(size.width, view.width), std::max(size.height, view.height)});
    doLayout();
}

// The position is applied at once without clamping and also remembered, so that the next
// doLayout() can clamp it against the sizes of that moment. The jump methods call doLayout()
// straight after and so use up the pending value themselves.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    pendingPosition_ = position;
    inner_->setPosition(position);
    topGap_ = getContentSize().height - (position.y + inner_->getContentSize().height);
    emit(EventType::CONTAINER_MOVED);
}

// Grows the container to at least the view's size, then places it from the pending position or
// from the kept top gap. With a view 400 high, a container 1000 high and a gap of 0, y is -600; if
// the container grows to 1200, y becomes 400 - 0 - 1200 = -800 and the top stays where it was.
void ScrollView::doLayout() {
    const Size& view = getContentSize();
    const Size& innerSize = inner_->getContentSize();
    if (innerSize.width < view.width || innerSize.height < view.height) {
        inner_->setContentSize(
            {std::max(innerSize.width, view.width), std::max(innerSize.height, view.height)});
    }
    Vec2 position;
    if (pendingPosition_) {
        position = clamp(*pendingPosition_);
        pendingPosition_.reset();
    } else {
        position = clamp(
            {inner_->getPositionX(), view.height - topGap_ - inner_->getContentSize().height});
    }
    inner_->setPosition(position);
    topGap_ = view.height - (position.y + inner_->getContentSize().height);
}

Vec2 ScrollView::minPosition() const {
    const Size& view = getContentSize();
    const Size& innerSize = inner_->getContentSize();
    return {std::min(0.0f, view.width - innerSize.width),
            std::min(0.0f, view.height - innerSize.height)};
}

// The lower bounds come from minPosition() and are at most 0, which std::clamp needs, as its low
// limit must not exceed the high one.
Vec2 ScrollView::clamp(const Vec2& position) const {
    const Vec2 low = minPosition();
    return {std::clamp(position.x, low.x, 0.0f), std::clamp(position.y, low.y, 0.0f)};
}

bool ScrollView::isOutOfBounds(const Vec2& position) const {
    return !(clamp(position) == position);
}

Vec2 ScrollView::axisMask(const Vec2& delta) const {
    const bool horizontal = direction_ == Direction::HORIZONTAL || direction_ == Direction::BOTH;
    const bool vertical = direction_ == Direction::VERTICAL || direction_ == Direction::BOTH;
    return {horizontal ? delta.x : 0, vertical ? delta.y : 0};
}

// Moves along the enabled axes only. The half speed applies to the whole step as soon as its full
// length would end outside: with y at -2 and a step of 10, the target 8 is past 0, so the content
// goes to -2 + 5 = 3.
void ScrollView::moveInner(const Vec2& rawDelta, bool elastic) {
    Vec2 delta = axisMask(rawDelta);
    const Vec2 current = inner_->getPosition();
    Vec2 next = current + delta;
    if (elastic && bounce_) {
        // Past an end the content follows the finger at half speed.
        if (isOutOfBounds(next)) {
            next = current + delta * 0.5f;
        }
    } else {
        next = clamp(next);
    }
    inner_->setPosition(next);
    topGap_ = getContentSize().height - (next.y + inner_->getContentSize().height);
    emit(EventType::SCROLLING);
}

void ScrollView::jumpToTop() {
    stopAutoScroll();
    setInnerContainerPosition({inner_->getPositionX(), minPosition().y});
    doLayout();
}

void ScrollView::jumpToBottom() {
    stopAutoScroll();
    setInnerContainerPosition({inner_->getPositionX(), 0});
    doLayout();
}

void ScrollView::jumpToLeft() {
    stopAutoScroll();
    setInnerContainerPosition({0, inner_->getPositionY()});
    doLayout();
}

void ScrollView::jumpToRight() {
    stopAutoScroll();
    setInnerContainerPosition({minPosition().x, inner_->getPositionY()});
    doLayout();
}

// Vertical percentages run from the most negative y up to 0. With a view 300 high and a container
// 1000 high, low is -700, so 0 gives -700 (the top), 25 gives -525 and 100 gives 0 (the bottom).
void ScrollView::jumpToPercentVertical(float percent) {
    stopAutoScroll();
    const float low = minPosition().y;
    setInnerContainerPosition(
        {inner_->getPositionX(), low - low * std::clamp(percent, 0.0f, 100.0f) / 100});
    doLayout();
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    stopAutoScroll();
    setInnerContainerPosition(
        {minPosition().x * std::clamp(percent, 0.0f, 100.0f) / 100, inner_->getPositionY()});
    doLayout();
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll({inner_->getPositionX(), minPosition().y}, seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll({inner_->getPositionX(), 0}, seconds, attenuated);
}

void ScrollView::scrollToLeft(float seconds, bool attenuated) {
    startAutoScroll({0, inner_->getPositionY()}, seconds, attenuated);
}

void ScrollView::scrollToRight(float seconds, bool attenuated) {
    startAutoScroll({minPosition().x, inner_->getPositionY()}, seconds, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    const float low = minPosition().y;
    startAutoScroll({inner_->getPositionX(), low - low * std::clamp(percent, 0.0f, 100.0f) / 100},
                    seconds, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated) {
    startAutoScroll(
        {minPosition().x * std::clamp(percent, 0.0f, 100.0f) / 100, inner_->getPositionY()},
        seconds, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& target, float seconds, bool attenuated,
                                 bool bounceBack) {
    velocity_ = {};
    // Without a positive duration the target is applied at once and the end is reported from here;
    // this also keeps update() from dividing by zero.
    if (seconds <= 0) {
        autoScroll_.reset();
        inner_->setPosition(target);
        topGap_ = getContentSize().height - (target.y + inner_->getContentSize().height);
        emit(EventType::AUTOSCROLL_ENDED);
        return;
    }
    autoScroll_ = AutoScroll{inner_->getPosition(), target, seconds, 0, attenuated, bounceBack};
}

void ScrollView::stopAutoScroll() {
    autoScroll_.reset();
    velocity_ = {};
}

void ScrollView::update(float dt) {
    Layout::update(dt);
    if (autoScroll_ && !dragging_) {
        AutoScroll& scroll = *autoScroll_;
        scroll.elapsed += dt;
        const float t = std::min(1.0f, scroll.elapsed / scroll.duration);
        // The cubic ease covers most of the way early: halfway through the time, 1 - 0.5^3 = 0.875
        // of the distance is done.
        const float eased = scroll.attenuated ? 1 - std::pow(1 - t, 3.0f) : t;
        const Vec2 position = scroll.from + (scroll.to - scroll.from) * eased;
        inner_->setPosition(position);
        topGap_ = getContentSize().height - (position.y + inner_->getContentSize().height);
        emit(EventType::SCROLLING);
        if (t >= 1) {
            const bool bounced = scroll.bounceBack;
            autoScroll_.reset();
            emit(bounced ? EventType::BOUNCE_ENDED : EventType::AUTOSCROLL_ENDED);
        }
        return;
    }
    if (dragging_ || (velocity_.x == 0 && velocity_.y == 0)) {
        return;
    }
    const Vec2 before = inner_->getPosition();
    moveInner(velocity_ * dt, true);
    // The exponential makes the slowdown depend on elapsed time, not on the number of frames. A
    // flick of 600 units per second falls to the stop speed of 15 after ln(40) / 4, about 0.92
    // seconds.
    velocity_ = velocity_ * std::exp(-kInertiaFriction * dt);
    const Vec2 now = inner_->getPosition();
    if (isOutOfBounds(now)) {
        // Past an end: stop there, or spring back when bouncing.
        velocity_ = {};
        if (bounce_) {
            startAutoScroll(clamp(now), kBounceBackSeconds, true, true);
        } else {
            inner_->setPosition(clamp(now));
        }
    } else if (velocity_.length() < kInertiaStopSpeed || now == before) {
        // Also reached when the step did not move the content at all, for example because the
        // direction was changed to one that masks this velocity. Zero velocity lets later updates
        // return early.
        velocity_ = {};
    }
}

// Receives touches that began on the view itself or on a widget below it, passed up by
// Widget::interceptTouchEvent(). It does not forward them, so an enclosing scroll view gets
// nothing from touches inside this one. A touch starts as a mere press, becomes a drag past the
// threshold and finishes in endDrag(), whether it was ended or cancelled.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, const Touch& touch) {
    const Vec2& location = touch.getLocation();
    switch (event) {
        case TouchEventType::BEGAN:
            if (touchDown_ && touch.getId() == touchId_) {
                return;  // the same touch reported by a child and by the view itself
            }
            touchDown_ = true;
            touchId_ = touch.getId();
            dragging_ = false;
            touchStart_ = lastLocation_ = location;
            samples_ = {{Director::getInstance().now(), location}};
            // Putting a finger down halts any running animation or inertia, so the content stays
            // under the finger.
            stopAutoScroll();
            break;
        case TouchEventType::MOVED: {
            // A move to the same location is dropped, so one movement that is reported by both a
            // child and the view scrolls the content once.
            if (!touchDown_ || touch.getId() != touchId_ || location == lastLocation_) {
                return;
            }
            // Only travel along the scrolling axes counts. In a vertical view a finger that moved
            // by (40, 5) has gone 5, not 40, so a sideways swipe stays with the child.
            if (!dragging_ && axisMask(location - touchStart_).length() > kDragThreshold) {
                dragging_ = true;
                if (sender != this) {
                    // The child loses its press and will not report a click, but it keeps passing
                    // this touch's moves and its end up to here, which the drag depends on.
                    sender->cancelTouch();
                }
            }
            if (dragging_) {
                // Uses the step since the last report, so the distance travelled before the drag
                // began is not made up in one jump.
                moveInner(location - lastLocation_, true);
            }
            lastLocation_ = location;
            const double now = Director::getInstance().now();
            samples_.push_back({now, location});
            // The sample just added has age zero and stays, so the list is not empty after the
            // pruning.
            std::erase_if(samples_,
                          [now](const Sample& s) { return now - s.time > kVelocityWindow; });
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            if (touchDown_ && touch.getId() == touchId_) {
                endDrag();
            }
            break;
    }
}

// Clears the touch state first, then picks what follows. Content left outside the bounds springs
// back and any flick speed is ignored; otherwise a real drag with inertia on passes its speed to
// update(). A plain tap gives no speed.
void ScrollView::endDrag() {
    touchDown_ = false;
    touchId_ = -1;
    const bool wasDragging = dragging_;
    dragging_ = false;
    const Vec2 position = inner_->getPosition();
    if (isOutOfBounds(position)) {
        startAutoScroll(clamp(position), kBounceBackSeconds, true, true);
        return;
    }
    if (wasDragging && inertia_ && samples_.size() >= 2) {
        const Sample& first = samples_.front();
        const Sample& last = samples_.back();
        const double span = last.time - first.time;
        if (span > 1e-6) {
            // Average speed over the kept samples: 40 units in 0.08 seconds give 500 units per
            // second. The test on the span avoids dividing by a time near zero when the samples
            // share one clock reading.
            velocity_ = axisMask((last.location - first.location) / static_cast<float>(span));
        }
    }
    samples_.clear();
}

void ScrollView::emit(EventType event) {
    if (eventCallback_) {
        // Keeps the view alive while the listener runs, even if the listener drops the last other
        // reference to it.
        RefPtr<ScrollView> keepAlive(this);
        eventCallback_(this, event);
    }
}

}  // namespace engine
