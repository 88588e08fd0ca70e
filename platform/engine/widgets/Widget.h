#pragma once

#include <functional>

#include "engine/scene/Node.h"
#include "engine/scene/Touch.h"
#include "engine/scene/TouchListener.h"

namespace engine {

// Base of the touchable widgets. Main thread.
//
// Touch: while touch is enabled, a widget takes a touch that begins inside its content
// rectangle (and inside every clipping ancestor), when it and its ancestors are visible and it
// is enabled. It then reports BEGAN, MOVED (with `isHighlighted()` telling whether the finger
// is still inside), and ENDED or CANCELED to its listener; a click is an ENDED with the finger
// inside. Moves are also offered to the enclosing widgets (`interceptTouchEvent`), so that a
// scroll view can take over a drag that began on a button: the button then gets CANCELED.
class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;

    static RefPtr<Widget> create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A taken touch is hidden from the listeners below (default on).
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    // A disabled widget takes no touches and shows its disabled look.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Pressed with the finger inside.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    const Vec2& getTouchBeganPosition() const { return touchBegan_; }
    const Vec2& getTouchMovePosition() const { return touchMoved_; }
    const Vec2& getTouchEndPosition() const { return touchEnded_; }

    // Inside the content rectangle and every clipping ancestor's.
    bool isPointInside(const Vec2& worldPoint) const;
    // Ends the touch in progress as CANCELED (a scroll view took it over).
    void cancelTouch();

    // With clipping on, children show only inside the content rectangle.
    void beginClip(Renderer& renderer, const Transform& nodeToWorld) override;
    void endClip(Renderer& renderer) override;

    // Offered the touches of the widgets inside it; passes them on to its own parent widget.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, const Touch& touch);

protected:
    Widget() = default;

    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);
    // The look follows enabled and highlighted.
    virtual void onPressStateChanged() {}
    void notify(TouchEventType event);
    Widget* parentWidget() const;

private:
    RefPtr<TouchListenerOneByOne> listener_;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;  // a touch of ours is in progress
    Vec2 touchBegan_;
    Vec2 touchMoved_;
    Vec2 touchEnded_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
};

}  // namespace engine
