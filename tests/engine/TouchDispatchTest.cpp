/*
 * Checks how touches, the back key and typed text travel from the harness to their receivers. The
 * fixture puts overlapping squares into the scene and ties listeners to them that append strings
 * such as "began high" to log, so one comparison covers both who was called and in what order. The
 * dispatcher picks listeners by the drawing order, visibility and life of their nodes. Typed text
 * takes another way, through the director's text input to the one receiver that has the focus.
 */
#include "engine/scene/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/TextInput.h"
#include "support/EngineHarness.h"

namespace {

using engine::Node;
using engine::RefPtr;
using engine::Touch;
using engine::TouchListenerAllAtOnce;
using engine::TouchListenerOneByOne;
using engine::Vec2;

class TouchDispatchTest : public ::testing::Test {
protected:
    // A 100 × 100 node at the origin of the scene (all test nodes overlap).
    RefPtr<Node> addSquare(Node& parent, int zOrder, const std::string& name) {
        auto node = Node::create();
        node->setContentSize({100, 100});
        parent.addChild(node, zOrder, name);
        return node;
    }

    // Records every phase under the node's name; takes touches inside the node when `claim`.
    RefPtr<TouchListenerOneByOne> listen(const RefPtr<Node>& node, bool claim, bool swallow) {
        auto listener = TouchListenerOneByOne::create();
        listener->setSwallowTouches(swallow);
        const std::string name = node->getName();
        // A RefPtr captured here would let the listener keep its own node alive, and the node
        // could then not die with its last outside reference.
        Node* raw = node.get();
        listener->onTouchBegan = [this, name, raw, claim](const Touch& t) {
            log.push_back("began " + name);
            // The entry is logged before the decision, so a listener that refuses a touch still
            // shows its "began", but no later phase.
            return claim && raw->hitTest(t.getLocation());
        };
        listener->onTouchMoved = [this, name](const Touch&) { log.push_back("moved " + name); };
        listener->onTouchEnded = [this, name](const Touch&) { log.push_back("ended " + name); };
        listener->onTouchCancelled = [this, name](const Touch&) {
            log.push_back("cancelled " + name);
        };
        dispatcher().addListener(listener, node.get());
        return listener;
    }

    // Logs the phase, the node and the id of the first touch in the batch, such as "began all
    // board #1". A batch must hold at least one touch, since at(0) throws on an empty vector.
    RefPtr<TouchListenerAllAtOnce> listenAll(const RefPtr<Node>& node) {
        auto listener = TouchListenerAllAtOnce::create();
        const std::string name = node->getName();
        // Builds one callback per phase. The callback keeps the phase as a bare pointer, which is
        // fine for the string literals passed below.
        auto record = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch>& touches) {
                log.push_back(std::string(phase) + " all " + name + " #" +
                              std::to_string(touches.at(0).getId()));
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher().addListener(listener, node.get());
        return listener;
    }

    engine::EventDispatcher& dispatcher() { return engine.director().getEventDispatcher(); }

    // This member has the same name as the namespace. Both work side by side because a name in
    // front of :: is looked up only among namespaces and types, so engine::Node still means the
    // namespace.
    testing_support::EngineHarness engine;
    std::vector<std::string> log;
};

TEST_F(TouchDispatchTest, TopmostByDrawingOrderHearsFirst) {
    auto& scene = engine.scene();
    auto low = addSquare(scene, 0, "low");
    auto high = addSquare(scene, 1, "high");
    auto lowChild = addSquare(*low, 5, "lowChild");  // above low, still below high
    auto behind = addSquare(*high, -1, "behind");    // drawn before high itself
    listen(low, false, false);
    listen(lowChild, false, false);
    listen(high, false, false);
    listen(behind, false, false);

    // The squares are drawn as low, lowChild, behind, high, and touches are offered in the reverse
    // order. Nobody claims the touch, so all four hear its beginning and none hears its end.
    engine.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"began high", "began behind", "began lowChild",
                                             "began low"}));

    // Changing z-order changes who is on top.
    log.clear();
    // The whole subtree moves: drawing is now behind, high, low, lowChild, so lowChild comes first
    // even though its own z-order did not change.
    low->setLocalZOrder(2);
    engine.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"began lowChild", "began low", "began high",
                                             "began behind"}));
}

TEST_F(TouchDispatchTest, SwallowingListenerThatTakesTheTouchStopsPropagation) {
    auto& scene = engine.scene();
    auto below = addSquare(scene, 0, "below");
    auto above = addSquare(scene, 1, "above");
    listen(below, true, false);
    listen(above, true, true);
    listenAll(below);

    // Both listeners on below would accept this touch. They stay silent through all three phases,
    // which shows that swallowing also shuts out the all-at-once kind.
    engine.touchDown({50, 50});
    engine.touchMove({60, 60});
    engine.touchUp({60, 60});
    EXPECT_EQ(log, (std::vector<std::string>{"began above", "moved above", "ended above"}));

    // Outside `above` it does not take the touch, so swallowing does not apply.
    log.clear();
    // The point (50,50) now misses the square at (500,500), so its callback returns false after
    // logging. On below, the one-by-one listener is called ahead of the all-at-once one in each
    // phase.
    above->setPosition(500, 500);
    engine.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"began above", "began below", "began all below #0",
                                             "ended below", "ended all below #0"}));
}

TEST_F(TouchDispatchTest, AllAtOnceListenerSeesEveryTouchNobodySwallowed) {
    auto& scene = engine.scene();
    auto board = addSquare(scene, 0, "board");
    auto tile = addSquare(scene, 1, "tile");
    listen(tile, true, false);  // takes touches but lets them through
    listenAll(board);

    // Two fingers overlap in time, and the tile is asked about each separately. Both points lie
    // inside the 100 by 100 squares, so both touches are claimed.
    engine.touchDown({10, 10}, 1);
    engine.touchDown({90, 90}, 2);
    engine.touchMove({20, 20}, 1);
    engine.touchUp({20, 20}, 1);
    // Touch 2 is still down after touch 1 has ended; cancelling it must give "cancelled" in place
    // of "ended" for both kinds of listener.
    engine.touchCancel(2);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "began tile", "began all board #1", "began tile", "began all board #2",
                       "moved tile", "moved all board #1", "ended tile", "ended all board #1",
                       "cancelled tile", "cancelled all board #2"}));
}

TEST_F(TouchDispatchTest, ListenersOfHiddenRemovedOrDeadNodesStaySilent) {
    auto& scene = engine.scene();
    auto parent = addSquare(scene, 0, "parent");
    auto child = addSquare(*parent, 0, "child");
    auto loose = Node::create();
    loose->setName("loose");
    listen(child, true, false);
    listen(loose, true, false);  // never in the running tree

    // The listener sits on child while only its parent is hidden, so the visibility of ancestors
    // has to count too.
    parent->setVisible(false);
    engine.tap({50, 50});
    EXPECT_TRUE(log.empty());

    parent->setVisible(true);
    // The local child still owns the node, so this covers a node that is alive but outside the
    // running tree.
    child->removeFromParent();
    engine.tap({50, 50});
    EXPECT_TRUE(log.empty());

    parent->addChild(child);
    // Gives up the test's own reference first. Otherwise removeAllChildren would merely detach the
    // node and repeat the previous step.
    child.reset();
    parent->removeAllChildren();  // the child dies; its listener goes with it
    engine.tap({50, 50});
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatchTest, TouchCarriesItsHistoryInWorldSpaceAndEngineTime) {
    auto node = addSquare(engine.scene(), 0, "node");
    std::vector<Touch> seen;
    auto listener = TouchListenerOneByOne::create();
    // Has to return true, or the moved and ended touches would not be delivered and only one touch
    // would be seen.
    listener->onTouchBegan = [&](const Touch& t) {
        seen.push_back(t);
        return true;
    };
    listener->onTouchMoved = [&](const Touch& t) { seen.push_back(t); };
    listener->onTouchEnded = [&](const Touch& t) { seen.push_back(t); };
    dispatcher().addListener(listener, node.get());

    engine.advanceSeconds(2);
    engine.touchDown({10, 20});
    engine.advanceSeconds(1);
    engine.touchMove({15, 25});
    engine.touchUp({30, 5});
    ASSERT_EQ(seen.size(), 3u);
    // The last touch seen is the ended one. Its start comes from touchDown and its previous place
    // from touchMove, so the delta is (30 - 15, 5 - 25) = (15, -20).
    EXPECT_EQ(seen[2].getStartLocation(), Vec2(10, 20));
    EXPECT_EQ(seen[2].getPreviousLocation(), Vec2(15, 25));
    EXPECT_EQ(seen[2].getLocation(), Vec2(30, 5));
    EXPECT_EQ(seen[2].getDelta(), Vec2(15, -20));
    // The clock stood at 2 seconds when the finger went down; the second that passes before the
    // move must not shift the start time.
    EXPECT_NEAR(seen[2].getStartTime(), 2.0, 1e-9);
    // Touches sent without an id use 0, as the "#0" entries of an earlier test show.
    EXPECT_FALSE(dispatcher().isTouchDown(0));
}

TEST_F(TouchDispatchTest, ListenerMayRemoveItsOwnNodeWhenTheTouchEnds) {
    auto popup = addSquare(engine.scene(), 5, "popup");
    auto screen = addSquare(engine.scene(), 0, "screen");
    listen(screen, true, false);
    auto listener = TouchListenerOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](const Touch&) { return true; };
    // The capture is by reference so that the callback can drop the test's own RefPtr; a captured
    // copy would keep the popup alive.
    listener->onTouchEnded = [&popup](const Touch&) {
        popup->removeFromParent();
        popup.reset();  // the popup dies while its own callback runs
    };
    dispatcher().addListener(listener, popup.get());

    // The popup swallows the first tap, so screen logs nothing. It is gone by the second tap,
    // which then reaches screen.
    engine.tap({50, 50});
    EXPECT_TRUE(log.empty());
    engine.tap({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"began screen", "ended screen"}));
}

TEST_F(TouchDispatchTest, BackKeyReachesActiveListenersTopmostFirst) {
    auto screen = addSquare(engine.scene(), 0, "screen");
    auto popup = addSquare(engine.scene(), 5, "popup");
    dispatcher().addListener(engine::BackKeyListener::create([&] { log.push_back("screen"); }),
                             screen.get());
    dispatcher().addListener(engine::BackKeyListener::create([&] { log.push_back("popup"); }),
                             popup.get());
    // The first press is heard by both, popup before screen, so a back key listener does not stop
    // the key from going further. After the popup is hidden, the second press adds only "screen".
    engine.pressBack();
    popup->setVisible(false);
    engine.pressBack();
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "screen", "screen"}));
}

// Puts the different kinds of calls into a single list, so that a test can check their order
// relative to each other.
class EditBoxProbe : public engine::TextInputReceiver {
public:
    void insertText(const std::string& text) override { events.push_back("text " + text); }
    void deleteBackward() override { events.push_back("delete"); }
    void insertReturn() override { events.push_back("return"); }
    void onFocusLost() override { events.push_back("focus lost"); }
    std::vector<std::string> events;
};

TEST_F(TouchDispatchTest, KeyboardTextGoesToTheFocusedReceiverOnly) {
    auto& input = engine.director().getTextInput();
    EditBoxProbe first;
    EditBoxProbe second;
    engine.type("ignored");  // nothing focused

    // The text input is given the address of a local object, so both receivers have to lose the
    // focus before the test returns.
    input.attach(&first);
    engine.type("при");
    input.deleteBackward();
    // Moving the focus tells the old receiver about it without a detach call, which is where the
    // "focus lost" at the end of first.events comes from.
    input.attach(&second);
    engine.type("vet");
    input.insertReturn();
    // Must leave second focused: its list holds a single "focus lost", caused by its own detach on
    // the next line.
    input.detach(&first);  // not focused: nothing happens
    input.detach(&second);
    engine.type("lost");

    EXPECT_EQ(first.events, (std::vector<std::string>{"text при", "delete", "focus lost"}));
    EXPECT_EQ(second.events, (std::vector<std::string>{"text vet", "return", "focus lost"}));
    EXPECT_EQ(input.getFocused(), nullptr);
}

}  // namespace
