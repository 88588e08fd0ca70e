#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/widgets/Layout.h"

namespace engine {

// A clipped viewport over a larger inner container that the finger drags. Main thread.
//
// Geometry: the inner container's bottom-left corner sits at `getInnerContainerPosition()`
// in the view's space; it is never smaller than the view. At rest the position stays within
// [view size − inner size, 0] on each scrolling axis; by default the inner container's top
// meets the view's top. Percent 0 is the top (vertical) or the left (horizontal).
//
// Layout: changing the view's or the inner container's size keeps the distance between the
// inner top and the view top — unless a position was set with setInnerContainerPosition since
// the last layout: that pending position is applied instead (clamped to the bounds).
//
// Touch: drags that begin on the view or on a widget inside it scroll; a drag taken over from
// a child cancels the child's touch. Bounce lets a drag go past the ends (then springs back);
// inertia keeps the content moving after a flick. Scrolling runs on the engine clock.
//
// Children added with addChild go into the inner container.
class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    // AUTOSCROLL_ENDED ends a scrollTo…; BOUNCE_ENDED the spring back after a pull past an end.
    enum class EventType { SCROLLING, CONTAINER_MOVED, AUTOSCROLL_ENDED, BOUNCE_ENDED };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static RefPtr<ScrollView> create();
    bool init() override;
    void onEnter() override;

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    Layout* getInnerContainer() const { return inner_.get(); }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const { return inner_->getContentSize(); }
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const { return inner_->getPosition(); }

    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    void setInertiaScrollEnabled(bool enabled) { inertia_ = enabled; }
    bool isInertiaScrollEnabled() const { return inertia_; }
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // Animated over `seconds`; `attenuated` slows down towards the end.
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated);
    void stopAutoScroll();
    bool isAutoScrolling() const { return autoScroll_.has_value(); }
    bool isScrolling() const { return dragging_; }

    // Into the inner container.
    void addChild(const RefPtr<Node>& child);
    void addChild(const RefPtr<Node>& child, int zOrder);
    void addChild(const RefPtr<Node>& child, int zOrder, int tag);
    void addChild(const RefPtr<Node>& child, int zOrder, const std::string& name);

    void update(float dt) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, const Touch& touch) override;

protected:
    ScrollView() = default;
    void onSizeChanged() override;

private:
    struct AutoScroll {
        Vec2 from;
        Vec2 to;
        float duration;
        float elapsed;
        bool attenuated;
        bool bounceBack;  // springing back after a pull past an end
    };
    struct Sample {
        double time;
        Vec2 location;
    };

    void doLayout();
    Vec2 minPosition() const;  // the most negative corner; the maximum is (0, 0)
    Vec2 clamp(const Vec2& position) const;
    bool isOutOfBounds(const Vec2& position) const;
    Vec2 axisMask(const Vec2& delta) const;
    void moveInner(const Vec2& delta, bool elastic);
    void startAutoScroll(const Vec2& target, float seconds, bool attenuated,
                         bool bounceBack = false);
    void endDrag();
    void emit(EventType event);

    RefPtr<Layout> inner_;
    Direction direction_ = Direction::VERTICAL;
    bool bounce_ = true;
    bool inertia_ = true;
    bool dragging_ = false;
    bool touchDown_ = false;
    int touchId_ = -1;
    Vec2 touchStart_;
    Vec2 lastLocation_;
    std::vector<Sample> samples_;
    Vec2 velocity_;
    std::optional<AutoScroll> autoScroll_;
    std::optional<Vec2> pendingPosition_;
    float topGap_ = 0;  // view top − inner top, kept across layouts
    EventCallback eventCallback_;
};

}  // namespace engine
