/*
 * Keeps a tree of reference-counted nodes and works out each node's place, colour and life-cycle
 * state from its ancestors. Transforms are computed on demand by walking up the parent pointers,
 * while displayed opacity and colour are stored and pushed down the subtree at each change. Adding
 * to or removing from a running parent sends onEnter or onExit through the subtree, which resumes
 * or pauses the timers and actions that the Director's scheduler and action manager hold for each
 * node. The child list stays sorted by z-order, and drawing, lookups and insertion rely on that.
 * Callbacks may change the tree, so walks that call them work on a copy of the list or look the
 * child up again.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Multiplies two channels as fractions of 255. Adding 127 before the division rounds to the
// nearest value: 128 × 128 gives 16511 / 255 = 64, and 255 × 255 stays 255, so full opacity loses
// nothing down a deep tree.
uint8_t multiply(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

Color3B multiply(const Color3B& a, const Color3B& b) {
    return {multiply(a.r, b.r), multiply(a.g, b.g), multiply(a.b, b.b)};
}

}  // namespace

// init is virtual and runs after construction, because a virtual call inside the constructor would
// not reach an override. A false result gives the caller null.
RefPtr<Node> Node::create() {
    auto node = adoptRef(new Node());
    return node->init() ? node : nullptr;
}

Node::Node() = default;

Node::~Node() {
    // The scheduler knows this node by raw pointer, and the guarded callbacks hold it raw too, so
    // its timers must go before the memory does.
    Director::getInstance().getScheduler().unscheduleAllForTarget(this);
    // A child held elsewhere outlives this node; without this its parent pointer would dangle and
    // every walk up the tree would follow it.
    for (auto& child : children_) {
        child->parent_ = nullptr;
    }
}

bool Node::init() {
    return true;
}

// --- geometry ---

void Node::setPosition(const Vec2& position) {
    // No transform is cached, so storing the value is enough; the next transform call reads it.
    position_ = position;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
}

Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
}

void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

Transform Node::getNodeToParentTransform() const {
    // Scale, then rotate clockwise, about the anchor; then put the anchor at the position.
    const double radians = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    // An unrotated node skips the trigonometry and gets exact values.
    const float cosine = rotation_ == 0 ? 1.0f : static_cast<float>(std::cos(radians));
    const float sine = rotation_ == 0 ? 0.0f : static_cast<float>(std::sin(radians));
    Transform t;
    t.a = cosine * scaleX_;
    // The minus sits on b because y points up and rotation is clockwise: at 90 degrees the node's
    // x axis maps to (0, -1), which is down.
    t.b = -sine * scaleX_;
    t.c = sine * scaleY_;
    t.d = cosine * scaleY_;
    const Vec2 anchor = getAnchorPointInPoints();
    // Choosing the translation this way makes the anchor land on the position. With size 100 × 50,
    // anchor (0.5, 0.5), scale 2 and position (300, 200), the anchor is (50, 25) in points, so tx
    // = 300 - 100 = 200 and ty = 200 - 50 = 150.
    t.tx = position_.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = position_.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

Transform Node::getNodeToWorldTransform() const {
    Transform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) {
        // The ancestor goes on the left, so a point passes through the node's own transform first
        // and the root's last.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

Transform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverted();
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(Vec2(), contentSize_));
}

Rect Node::getWorldBoundingBox() const {
    return getNodeToWorldTransform().applyToRect(Rect(Vec2(), contentSize_));
}

bool Node::hitTest(const Vec2& worldPoint) const {
    const Transform toWorld = getNodeToWorldTransform();
    // Must come before inverting: a collapsed node has no real inverse, and an identity in its
    // place would compare the world point directly with the content rectangle.
    if (!toWorld.isInvertible()) {
        return false;
    }
    return Rect(Vec2(), contentSize_).containsPoint(toWorld.inverted().apply(worldPoint));
}

bool Node::hitTestVisible(const Vec2& worldPoint) const {
    if (!hitTest(worldPoint)) {
        return false;
    }
    // Starts at the parent, since a node's own clipping does not narrow its own content rectangle.
    // Visibility is not looked at here; isVisibleInTree answers that.
    for (const Node* up = getParent(); up; up = up->getParent()) {
        if (up->isClippingEnabled() && !up->hitTest(worldPoint)) {
            return false;
        }
    }
    return true;
}

// --- visibility, opacity, colour ---

void Node::setVisible(bool visible) {
    // Only the flag changes: visit skips the whole subtree, while timers and actions carry on.
    visible_ = visible;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) {
            return false;
        }
    }
    return true;
}

void Node::setOpacity(uint8_t opacity) {
    realOpacity_ = opacity;
    // A node without a parent is treated as if its parent displayed full opacity.
    updateDisplayedOpacity(parent_ ? parent_->opacityForChildren() : 255);
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    updateDisplayedColor(parent_ ? parent_->colorForChildren() : Color3B::white());
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    updateDisplayedOpacity(parent_ ? parent_->opacityForChildren() : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    updateDisplayedColor(parent_ ? parent_->colorForChildren() : Color3B::white());
}

uint8_t Node::opacityForChildren() const {
    // With cascading off, children get the neutral 255 and so display their own opacity unchanged.
    return cascadeOpacity_ ? displayedOpacity_ : 255;
}

Color3B Node::colorForChildren() const {
    return cascadeColor_ ? displayedColor_ : Color3B::white();
}

// Goes through the whole subtree even when cascading is off, so that switching it on or off
// reaches children that still store the earlier result. Example: own opacity 128 under a parent
// displaying 128 is stored as 64, and a child of opacity 255 then also displays 64.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = multiply(realOpacity_, parentOpacity);
    const uint8_t forChildren = opacityForChildren();
    for (auto& child : children_) {
        child->updateDisplayedOpacity(forChildren);
    }
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = multiply(realColor_, parentColor);
    const Color3B forChildren = colorForChildren();
    for (auto& child : children_) {
        child->updateDisplayedColor(forChildren);
    }
}

// --- tree ---

void Node::addChild(const RefPtr<Node>& child) {
    addChild(child, child ? child->zOrder_ : 0);
}

void Node::addChild(const RefPtr<Node>& child, int zOrder, int tag) {
    if (child) {
        // Set before the child is attached, so its onEnter already sees the tag.
        child->setTag(tag);
    }
    addChild(child, zOrder);
}

void Node::addChild(const RefPtr<Node>& child, int zOrder, const std::string& name) {
    if (child) {
        child->setName(name);
    }
    addChild(child, zOrder);
}

void Node::addChild(const RefPtr<Node>& child, int zOrder) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!child) {
        log("Node::addChild: null child ignored");
        return;
    }
    if (child->parent_) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    // Only a parentless node gets this far, so this catches the node itself or the root of its own
    // tree. Linking either would close a loop, and the walks along parent_ would not end.
    if (isSelfOrAncestor(child.get())) {
        log("Node::addChild: a node cannot become its own descendant");
        return;
    }
    // The order matters: insertChild sorts by the child's zOrder_, and onEnter comes last so that
    // it sees a linked child with its displayed values up to date.
    child->zOrder_ = zOrder;
    child->parent_ = this;
    insertChild(child);
    child->updateDisplayedOpacity(opacityForChildren());
    child->updateDisplayedColor(colorForChildren());
    if (running_) {
        child->onEnter();
    }
}

void Node::insertChild(const RefPtr<Node>& child) {
    // After every sibling with a z-order not above the child's: ties keep insertion order.
    auto at =
        std::upper_bound(children_.begin(), children_.end(), child->zOrder_,
                         [](int z, const RefPtr<Node>& sibling) { return z < sibling->zOrder_; });
    // With siblings at z -1, 0, 0, 2, a new child at z 0 goes to index 3. The binary search needs
    // the list sorted already, so zOrder_ must not change while a node is in it.
    children_.insert(at, child);
}

bool Node::isSelfOrAncestor(const Node* node) const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

void Node::setLocalZOrder(int zOrder) {
    if (!parent_) {
        zOrder_ = zOrder;
        return;
    }
    Node* parent = parent_;
    auto& siblings = parent->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) {
        zOrder_ = zOrder;
        return;
    }
    // Holds the node while it is out of the list, as the parent's reference may be the last one.
    // The z-order changes only after the erase, which keeps the remaining list sorted for
    // insertChild. Setting the same z-order again still moves the node behind its equals.
    RefPtr<Node> self = *it;
    siblings.erase(it);
    zOrder_ = zOrder;
    parent->insertChild(self);
}

void Node::removeChild(Node* child, bool cleanup) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!child) {
        return;
    }
    // Compares pointers only; a node that is not a direct child is ignored.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        detachChild(static_cast<size_t>(it - children_.begin()), cleanup);
    }
}

void Node::detachChild(size_t index, bool cleanup) {
    RefPtr<Node> child = children_[index];  // alive until the end of the removal
    // Exit comes before cleanup, and both happen while the child is still linked, so its onExit
    // can still reach its parent.
    if (child->running_) {
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    // onExit may have changed the children; look the child up again.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
    }
    // A callback may already have given the child another parent; that link must stay.
    if (child->parent_ == this) {
        child->parent_ = nullptr;
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // Taking the last child avoids shifting the others. The loop ends only when the list is empty,
    // so children added by an onExit are removed too.
    while (!children_.empty()) {
        detachChild(children_.size() - 1, cleanup);
    }
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) {
        // The parent may hold the last reference, so the node may be destroyed by this call;
        // nothing here touches it afterwards.
        parent_->removeChild(this, cleanup);
    }
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& child : children_) {
        // Asking for kInvalidTag finds the first child that was never given a tag.
        if (child->tag_ == tag) {
            return child.get();
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) {
            return child.get();
        }
    }
    return nullptr;
}

Node* Node::findDescendant(const std::function<bool(const Node&)>& match) const {
    for (const auto& child : children_) {
        // A child is tested before its own subtree, and that subtree before the next sibling.
        if (match(*child)) {
            return child.get();
        }
        if (Node* found = child->findDescendant(match)) {
            return found;
        }
    }
    return nullptr;
}

Node* Node::findDescendantByName(const std::string& name) const {
    return findDescendant([&name](const Node& n) { return n.name_ == name; });
}

// --- life cycle ---

void Node::onEnter() {
    // Set first, so a child added during the steps below enters at once through addChild. The
    // running_ test in the loop then keeps it from entering twice, and the parent test skips
    // children removed meanwhile.
    running_ = true;
    Director::getInstance().getScheduler().resumeTarget(this);
    Director::getInstance().getActionManager().resumeTarget(this);
    const auto children = children_;  // a child's onEnter may change the list
    for (const auto& child : children) {
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
}

void Node::onExit() {
    // The copy also keeps each child alive if another child's onExit removes it.
    const auto children = children_;
    for (const auto& child : children) {
        if (child->running_) {
            child->onExit();
        }
    }
    Director::getInstance().getScheduler().pauseTarget(this);
    Director::getInstance().getActionManager().pauseTarget(this);
    // Cleared last: until here the node still counts as running, and whatever the children's
    // onExit starts on it is paused by the two calls above.
    running_ = false;
}

// Leaves the tree links and the running state alone, so a node can be cleaned up in place and used
// again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    const auto children = children_;
    for (const auto& child : children) {
        child->cleanup();
    }
}

// --- actions ---

Action* Node::runAction(const RefPtr<Action>& action) {
    if (!action) {
        return nullptr;
    }
    // An action given to a node outside the running tree starts paused; onEnter resumes it.
    Director::getInstance().getActionManager().addAction(action, this, !running_);
    return action.get();
}

void Node::stopAllActions() {
    Director::getInstance().getActionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // Keeps one node from stopping another node's action. The pointer is read here, so the action
    // must still be alive.
    if (action && action->getTarget() == this) {
        Director::getInstance().getActionManager().removeAction(action);
    }
}

void Node::stopActionByTag(int tag) {
    Director::getInstance().getActionManager().removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    Director::getInstance().getActionManager().removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return Director::getInstance().getActionManager().getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// --- timers ---

namespace {

// Keeps the node alive while its callback runs (the callback may remove its own node).
Scheduler::Callback guarded(Node* node, Scheduler::Callback callback) {
    // The node is captured as a raw pointer on purpose: a strong reference stored in the timer
    // would keep the node alive for as long as the timer exists. The strong one is taken only for
    // the length of the call.
    return [node, callback = std::move(callback)](float dt) {
        RefPtr<Node> keepAlive(node);
        callback(dt);
    };
}

}  // namespace

void Node::scheduleUpdate(int priority) {
    Director::getInstance().getScheduler().scheduleUpdate(
        guarded(this, [this](float dt) { update(dt); }), this, priority, !running_);
}

void Node::unscheduleUpdate() {
    Director::getInstance().getScheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(Scheduler::Callback callback, const std::string& key) {
    schedule(std::move(callback), 0, Scheduler::kRepeatForever, 0, key);
}

void Node::schedule(Scheduler::Callback callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::kRepeatForever, 0, key);
}

void Node::schedule(Scheduler::Callback callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    // Must be checked before wrapping, because the function made by guarded is never empty, even
    // around an empty callback.
    if (!callback) {
        return;
    }
    // With interval 0.5, repeat 2 and delay 1, the callback runs three times, at 1, 1.5 and 2
    // seconds of running time.
    Director::getInstance().getScheduler().schedule(guarded(this, std::move(callback)), this,
                                                    interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(Scheduler::Callback callback, float delay, const std::string& key) {
    // Repeat 0 means a single call.
    schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance().getScheduler().unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance().getScheduler().isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    Director::getInstance().getScheduler().unscheduleAllForTarget(this);
}

// --- drawing ---

void Node::visit(Renderer& renderer, const Transform& parentToWorld) {
    if (!visible_) {
        return;
    }
    // Draw code may drop the last other reference to this node while the walk is still using it.
    RefPtr<Node> keepAlive(this);
    const Transform toWorld = parentToWorld * getNodeToParentTransform();
    const auto children = children_;  // draw code must not disturb the walk
    size_t i = 0;
    // The clip encloses the node's own drawing and the children behind it, not only those in
    // front. No return may be put between here and endClip, or the clip would stay open.
    if (clipping_) {
        beginClip(renderer, toWorld);
    }
    // Works because the list is sorted, so negative z-orders come first. For children at z -1, 0,
    // 2 the order is the first child, this node, then the other two; i carries over to the second
    // loop.
    for (; i < children.size() && children[i]->zOrder_ < 0; ++i) {
        children[i]->visit(renderer, toWorld);
    }
    draw(renderer, toWorld);
    for (; i < children.size(); ++i) {
        children[i]->visit(renderer, toWorld);
    }
    if (clipping_) {
        endClip(renderer);
    }
}

void Node::draw(Renderer&, const Transform&) {}

void Node::beginClip(Renderer&, const Transform&) {}

void Node::endClip(Renderer&) {}

}  // namespace engine
