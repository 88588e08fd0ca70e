#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "support/EngineHarness.h"

namespace {

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

// Records life-cycle calls and its own destruction in a log owned by the test.
class ProbeNode : public Node {
public:
    static RefPtr<ProbeNode> create(std::vector<std::string>* events, std::string label) {
        auto node = engine::adoptRef(new ProbeNode(events, std::move(label)));
        return node->init() ? node : nullptr;
    }
    void onEnter() override {
        events_->push_back("enter " + label_);
        Node::onEnter();
    }
    void onExit() override {
        Node::onExit();
        events_->push_back("exit " + label_);
    }
    void draw(engine::Renderer&, const engine::Transform&) override {
        events_->push_back("draw " + label_);
    }

protected:
    ~ProbeNode() override { events_->push_back("destroyed " + label_); }

private:
    ProbeNode(std::vector<std::string>* events, std::string label)
        : events_(events), label_(std::move(label)) {}
    std::vector<std::string>* events_;
    std::string label_;
};

// Plain nodes never touch the renderer; draw probes ignore it. The render layer defines the
// real type, so the tests only pass a reference along.
engine::Renderer& noRenderer() {
    static int storage = 0;
    return reinterpret_cast<engine::Renderer&>(storage);
}

class NodeTest : public ::testing::Test {
protected:
    testing_support::EngineHarness engine;
    std::vector<std::string> events;
};

TEST_F(NodeTest, ChildJoinsAndLeavesTheRunningTreeWithItsSubtree) {
    auto parent = ProbeNode::create(&events, "parent");
    auto child = ProbeNode::create(&events, "child");
    parent->addChild(child);
    EXPECT_EQ(child->getParent(), parent.get());
    EXPECT_FALSE(child->isRunning());

    engine.scene().addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());

    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), parent.get());
    EXPECT_EQ(events, (std::vector<std::string>{"enter parent", "enter child", "exit child",
                                                "exit parent"}));
}

TEST_F(NodeTest, RefusesAChildThatCannotJoin) {
    auto a = Node::create();
    auto b = Node::create();
    auto c = Node::create();
    a->addChild(b);
    b->addChild(c);
    engine::LogCapture log;

    auto other = Node::create();
    other->addChild(b);  // already has a parent
    c->addChild(a);      // would make a cycle
    other->addChild(other);
    other->addChild(nullptr);

    EXPECT_EQ(b->getParent(), a.get());
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getChildrenCount(), 0u);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Node::addChild: the child already has a parent",
                                        "Node::addChild: a node cannot become its own descendant",
                                        "Node::addChild: a node cannot become its own descendant",
                                        "Node::addChild: null child ignored"}));
}

TEST_F(NodeTest, EqualZOrdersKeepInsertionOrderAndNegativeOnesDrawFirst) {
    auto root = ProbeNode::create(&events, "root");
    const std::vector<std::pair<std::string, int>> children = {{"a", 0}, {"b", -1}, {"c", 0},
                                                               {"d", 2}, {"e", -1}, {"f", 0}};
    for (const auto& [label, z] : children) {
        root->addChild(ProbeNode::create(&events, label), z, label);
    }
    // A child that changes z-order goes after the siblings of its new z-order.
    root->getChildByName("a")->setLocalZOrder(0);
    root->getChildByName("d")->setLocalZOrder(-1);

    std::vector<std::string> order;
    for (const auto& child : root->getChildren()) {
        order.push_back(child->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b", "e", "d", "c", "f", "a"}));

    events.clear();
    root->visit(noRenderer(), engine::Transform::identity());
    EXPECT_EQ(events, (std::vector<std::string>{"draw b", "draw e", "draw d", "draw root", "draw c",
                                                "draw f", "draw a"}));

    root->getChildByName("c")->setVisible(false);
    events.clear();
    root->visit(noRenderer(), engine::Transform::identity());
    EXPECT_EQ(std::count(events.begin(), events.end(), "draw c"), 0);
}

// Records what the render layer would see: draw calls with their world origin, clip brackets.
class DrawProbe : public Node {
public:
    explicit DrawProbe(std::vector<std::string>* events) : events_(events) {}
    void draw(engine::Renderer&, const engine::Transform& toWorld) override {
        const Vec2 origin = toWorld.apply({0, 0});
        events_->push_back(getName() + " at " + std::to_string(static_cast<int>(origin.x)) + "," +
                           std::to_string(static_cast<int>(origin.y)));
    }
    void beginClip(engine::Renderer&, const engine::Transform&) override {
        events_->push_back("clip " + getName());
    }
    void endClip(engine::Renderer&) override { events_->push_back("unclip " + getName()); }

private:
    std::vector<std::string>* events_;
};

TEST_F(NodeTest, VisitDrawsWithWorldTransformsAndClipsAroundChildren) {
    auto make = [this](const std::string& name, Vec2 position) {
        auto node = engine::adoptRef(new DrawProbe(&events));
        node->setName(name);
        node->setPosition(position);
        return node;
    };
    auto view = make("view", {100, 200});
    view->setClippingEnabled(true);
    auto content = make("content", {10, -50});
    auto hidden = make("hidden", {0, 0});
    hidden->setVisible(false);
    hidden->addChild(make("underHidden", {0, 0}));
    view->addChild(content);
    view->addChild(hidden);
    engine.scene().addChild(view);

    engine.scene().visit(noRenderer(), engine::Transform::identity());
    EXPECT_EQ(events, (std::vector<std::string>{"clip view", "view at 100,200",
                                                "content at 110,150", "unclip view"}));
    EXPECT_EQ(content->getNodeToWorldTransform().apply({0, 0}), Vec2(110, 150));
}

TEST_F(NodeTest, OpacityAndColourCascadeThroughTheSubtree) {
    auto parent = Node::create();
    auto child = Node::create();
    auto grandchild = Node::create();
    parent->addChild(child);
    child->setOpacity(128);
    child->setColor({255, 0, 128});
    parent->setOpacity(128);
    parent->setColor({128, 255, 255});
    child->addChild(grandchild);  // a newcomer takes what its parent shows

    EXPECT_EQ(child->getOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), engine::Color3B(128, 0, 128));
    EXPECT_EQ(grandchild->getDisplayedColor(), engine::Color3B(128, 0, 128));

    parent->setOpacity(0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    parent->setOpacity(255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    child->setCascadeOpacityEnabled(false);
    child->setCascadeColorEnabled(false);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);
    EXPECT_EQ(grandchild->getDisplayedColor(), engine::Color3B::white());
}

TEST_F(NodeTest, TransformsPlaceNestedNodesAndRoundTrip) {
    auto outer = Node::create();
    outer->setContentSize({200, 100});
    outer->setAnchorPoint({0.5f, 0.5f});
    outer->setPosition(100, 50);
    outer->setScale(2);
    auto inner = Node::create();
    inner->setContentSize({10, 20});
    inner->setPosition(40, 30);
    inner->setRotation(90);
    outer->addChild(inner);

    // The outer node's origin: its anchor (100, 50) is at (100, 50), scaled by 2.
    const Vec2 origin = outer->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(origin.x, -100);
    EXPECT_FLOAT_EQ(origin.y, -50);
    // Clockwise quarter turn: the inner x axis points down in world space.
    const Vec2 innerOrigin = inner->convertToWorldSpace({0, 0});
    const Vec2 innerX = inner->convertToWorldSpace({1, 0});
    EXPECT_NEAR(innerOrigin.x, -100 + 80, 1e-4);
    EXPECT_NEAR(innerOrigin.y, -50 + 60, 1e-4);
    EXPECT_NEAR(innerX.x - innerOrigin.x, 0, 1e-4);
    EXPECT_NEAR(innerX.y - innerOrigin.y, -2, 1e-4);
    // The rotated 10 × 20 box lies on its side in the parent: 20 wide, 10 high.
    const engine::Rect box = inner->getBoundingBox();
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 10, 1e-4);

    for (const Vec2& p : {Vec2(0, 0), Vec2(3.5f, -7), Vec2(10, 20), Vec2(-250, 1000)}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const Vec2 back = inner->convertToNodeSpace(inner->convertToWorldSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
}

TEST_F(NodeTest, HitTestUsesTheContentRectangleInWorldSpace) {
    auto node = Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(200, 200);
    engine.scene().addChild(node);
    const struct {
        Vec2 point;
        bool inside;
    } cases[] = {{{200, 200}, true},
                 {{150, 175}, true},
                 {{250, 225}, true},
                 {{149, 200}, false},
                 {{200, 226}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(node->hitTest(c.point), c.inside);
    }
    node->setScale(0);
    EXPECT_FALSE(node->hitTest({200, 200}));
}

TEST_F(NodeTest, FindsChildrenByNameAndTagAndDescendantsInDrawOrder) {
    auto root = Node::create();
    auto a = Node::create();
    auto b = Node::create();
    auto deep = Node::create();
    root->addChild(a, 1, "a");
    root->addChild(b, 0, 7);
    b->addChild(deep, 0, "target");
    a->addChild(Node::create(), 0, "target");

    EXPECT_EQ(root->getChildByName("a"), a.get());
    EXPECT_EQ(root->getChildByTag(7), b.get());
    EXPECT_EQ(root->getChildByName("target"), nullptr);           // direct children only
    EXPECT_EQ(root->findDescendantByName("target"), deep.get());  // b draws before a
    root->removeChildByTag(7);
    EXPECT_EQ(root->findDescendantByName("target"), a->getChildByName("target"));
}

// The tree, an action or a pending request each keep a node alive; it dies with the last.
TEST_F(NodeTest, RemovedNodeHeldByAPendingRequestLivesUntilReleased) {
    auto node = ProbeNode::create(&events, "popup");
    engine.scene().addChild(node);
    engine::runOnMainThread([held = RefPtr<Node>(node), this] {
        events.push_back(held->isRunning() ? "reply on a running node" : "reply on a removed node");
    });
    Node* raw = node.get();
    node.reset();
    EXPECT_EQ(raw->getReferenceCount(), 2u);  // the tree and the request

    raw->removeFromParent();
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    engine.advanceFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"enter popup", "exit popup",
                                                "reply on a removed node", "destroyed popup"}));
}

TEST_F(NodeTest, RemovedNodeHeldByAnActionLivesUntilTheActionLetsGo) {
    auto node = ProbeNode::create(&events, "tile");
    engine.scene().addChild(node);
    node->runAction(engine::MoveBy::create(1, {10, 0}));
    Node* raw = node.get();
    node.reset();

    raw->removeFromParent(false);  // no cleanup: the action pauses and holds the node
    engine.advanceFrames(10);
    EXPECT_EQ(raw->getReferenceCount(), 1u);
    EXPECT_FLOAT_EQ(raw->getPositionX(), 0);
    EXPECT_EQ(events.back(), "exit tile");

    raw->stopAllActions();
    EXPECT_EQ(events.back(), "destroyed tile");
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsAndReleasesTheNode) {
    auto node = ProbeNode::create(&events, "tile");
    engine.scene().addChild(node);
    bool called = false;
    node->runAction(engine::Sequence::create(engine::DelayTime::create(0.5),
                                             engine::CallFunc::create([&] { called = true; })));
    engine.advanceFrames(5);
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    node.reset();
    EXPECT_EQ(events.back(), "destroyed tile");
    engine.advanceSeconds(1);
    EXPECT_FALSE(called);
}

TEST_F(NodeTest, NodeThatRemovesItselfFromItsOwnActionDiesAfterTheStep) {
    auto node = ProbeNode::create(&events, "popup");
    engine.scene().addChild(node);
    Node* raw = node.get();
    bool afterRemoval = false;
    node->runAction(
        engine::Sequence::create(engine::MoveTo::create(0.5, {0, -100}),
                                 engine::CallFunc::create([raw] { raw->removeFromParent(); }),
                                 engine::CallFunc::create([&] { afterRemoval = true; })));
    node.reset();

    engine.advanceSeconds(0.5);
    EXPECT_EQ(events.back(), "destroyed popup");
    EXPECT_FALSE(afterRemoval);  // the sequence stopped with its node
    EXPECT_EQ(engine.scene().getChildrenCount(), 0u);
}

TEST_F(NodeTest, WeakPointerExpiresWithTheNode) {
    auto node = Node::create();
    engine::WeakPtr<Node> weak(node);
    EXPECT_EQ(weak.lock(), node);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.lock(), nullptr);
}

}  // namespace
