#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Color.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Transform.h"

namespace engine {

class Action;
class Renderer;  // defined by the render layer; nodes only pass it on

// A node of the scene tree: everything on screen is one. Main thread only.
//
// Ownership: a parent holds its children (RefPtr); `create` hands out a node that the caller
// holds until it adds it somewhere. A node whose parent is in the running scene is "running":
// it gets onEnter when it joins the running tree and onExit when it leaves; its timers and
// actions run only while it runs.
//
// Geometry: `position` is where the anchor point sits in the parent's space; the anchor is a
// fraction of the content size ((0, 0) bottom-left, (0.5, 0.5) centre). Rotation is in
// degrees, clockwise. Children are kept in draw order: by z-order, then by the order they
// were added (or last changed z-order); children with a negative z-order draw before their
// parent, the rest after it.
//
// Opacity and colour cascade: what a node shows is its own value multiplied by what its
// parent shows (when the parent cascades, which is the default).
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static RefPtr<Node> create();
    virtual bool init();

    // --- identity ---
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // Any engine object the owner wants to hang on the node (held by the node).
    Ref* getUserObject() const { return userObject_.get(); }
    void setUserObject(RefPtr<Ref> object) { userObject_ = std::move(object); }

    // --- geometry ---
    // Subclasses override the Vec2 form; the others go through it.
    const Vec2& getPosition() const { return position_; }
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const Vec2& anchor);
    // The anchor in the node's own units: anchor × content size.
    Vec2 getAnchorPointInPoints() const;
    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& size);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Both scales; getScale() is scale x. Subclasses override the two-argument form only.
    float getScale() const { return scaleX_; }
    void setScale(float scale) { setScale(scale, scale); }
    virtual void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, scaleY_); }
    void setScaleY(float scaleY) { setScale(scaleX_, scaleY); }
    float getRotation() const { return rotation_; }
    virtual void setRotation(float degrees);

    // --- transforms ---
    // Node space -> parent space.
    Transform getNodeToParentTransform() const;
    // Node space -> world (the scene's space, design units), through every ancestor.
    Transform getNodeToWorldTransform() const;
    // World -> node space; the identity when some scale is 0.
    Transform getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The content rectangle (0, 0, content size) in the parent's space (an enclosing box when
    // rotated).
    Rect getBoundingBox() const;
    // The content rectangle in world space.
    Rect getWorldBoundingBox() const;
    // Whether `worldPoint` lies in the content rectangle (edges inside); false when the node
    // is collapsed to scale 0. Used by touch hit tests.
    bool hitTest(const Vec2& worldPoint) const;
    // `hitTest`, and inside every clipping ancestor's content rectangle too: the point shows
    // this node, not a part scrolled out of its viewport.
    bool hitTestVisible(const Vec2& worldPoint) const;

    // --- visibility, opacity, colour ---
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible);
    // Visible itself and every ancestor visible.
    bool isVisibleInTree() const;
    uint8_t getOpacity() const { return realOpacity_; }
    virtual void setOpacity(uint8_t opacity);
    // Own opacity × what the parent displays / 255.
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    const Color3B& getColor() const { return realColor_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool enabled);

    // --- tree ---
    Node* getParent() const { return parent_; }
    // In draw order.
    const std::vector<RefPtr<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    // Adds `child` (which must have no parent) and holds it. Refused, with a log line, for a
    // null child, a child that already has a parent, or the node itself or one of its
    // ancestors.
    void addChild(const RefPtr<Node>& child);
    void addChild(const RefPtr<Node>& child, int zOrder);
    void addChild(const RefPtr<Node>& child, int zOrder, int tag);
    void addChild(const RefPtr<Node>& child, int zOrder, const std::string& name);
    // Removes a child. With `cleanup` its actions and timers (and those of its subtree) are
    // stopped; without, they pause and resume if it is added again. The child dies here
    // unless someone else holds it.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    int getLocalZOrder() const { return zOrder_; }
    // Moves the node among its siblings: after every sibling of the same z-order.
    void setLocalZOrder(int zOrder);
    // Direct children only; the first in draw order, or null.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Depth first in draw order through the whole subtree (not the node itself); or null.
    Node* findDescendant(const std::function<bool(const Node&)>& match) const;
    Node* findDescendantByName(const std::string& name) const;

    // --- life cycle ---
    bool isRunning() const { return running_; }
    // Joining the running tree: resumes timers and actions, then enters the children.
    // Overrides must call the base.
    virtual void onEnter();
    // Leaving the running tree: exits the children, then pauses timers and actions.
    // Overrides must call the base.
    virtual void onExit();
    // Stops the actions and timers of the node and its whole subtree.
    virtual void cleanup();

    // --- actions (see ActionManager) ---
    // Runs `action` on this node and returns it; paused until the node runs.
    Action* runAction(const RefPtr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    // The first action with `tag`.
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- timers and per-frame update (see Scheduler; keys are per node) ---
    // Calls update(dt) every frame while the node runs.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    // Called every frame after scheduleUpdate; dt in seconds.
    virtual void update(float dt);
    // Every frame.
    void schedule(Scheduler::Callback callback, const std::string& key);
    // Every `interval` seconds, forever.
    void schedule(Scheduler::Callback callback, float interval, const std::string& key);
    // `repeat + 1` times: first after `delay` (after `interval` when 0), then every interval.
    void schedule(Scheduler::Callback callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    // Once, after `delay` seconds.
    void scheduleOnce(Scheduler::Callback callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Every timer and the per-frame update.
    void unscheduleAllCallbacks();

    // --- drawing (called by the render layer) ---
    // Walks the subtree in draw order: skips invisible nodes, calls draw with each node's
    // world transform and, when clipping is on, beginClip/endClip around the children.
    void visit(Renderer& renderer, const Transform& parentToWorld);
    // Draws this node alone (not its children). Nothing for a plain node.
    virtual void draw(Renderer& renderer, const Transform& nodeToWorld);
    // Clipping of the children to the node's content rectangle (a scroll view's viewport).
    bool isClippingEnabled() const { return clipping_; }
    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    // Called around the children when clipping is on. The render layer overrides them to
    // clip to the node's content rectangle in world space (getWorldBoundingBox()).
    virtual void beginClip(Renderer& renderer, const Transform& nodeToWorld);
    virtual void endClip(Renderer& renderer);

protected:
    Node();
    ~Node() override;

    // Recomputes the displayed values from what the parent displays and passes them on to
    // the children when cascading. Subclasses that cache colours override and call the base.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

private:
    void insertChild(const RefPtr<Node>& child);
    void detachChild(size_t index, bool cleanup);
    bool isSelfOrAncestor(const Node* node) const;
    uint8_t opacityForChildren() const;
    Color3B colorForChildren() const;

    int tag_ = kInvalidTag;
    std::string name_;
    RefPtr<Ref> userObject_;
    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    uint8_t realOpacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    Color3B realColor_;
    Color3B displayedColor_;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = true;
    bool clipping_ = false;
    bool running_ = false;
    int zOrder_ = 0;
    Node* parent_ = nullptr;  // not owned: the parent holds us
    std::vector<RefPtr<Node>> children_;
};

}  // namespace engine
