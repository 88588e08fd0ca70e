/*
 * Runs timers, actions and per-frame updates on a simulated clock and checks on which frame, how
 * often and in what order they fire. SetUp() puts the node on the scene because its timers stand
 * still while it is off the tree. Callbacks record into counters or lists, the test moves time,
 * and the record is compared. advanceSeconds() and advanceFrames() go in frames of 1/60 s, whereas
 * clock().advance() followed by mainLoop() makes a single long frame.
 */
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Node.h"
#include "support/EngineHarness.h"

namespace {

using engine::Node;
using engine::RefPtr;

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { engine.scene().addChild(node); }

    // The member has the name of the namespace, yet engine::CallFunc still works in the tests,
    // since lookup of a name before :: ignores variables. It is declared before the node, so it is
    // built first and destroyed last.
    testing_support::EngineHarness engine;
    RefPtr<Node> node = Node::create();
    std::vector<long> firedAt;  // frames of 1/60 s
};

TEST_F(SchedulerTest, TimerHonoursDelayIntervalAndRepeatCount) {
    // The arguments are interval 0.5 s, 2 repeats and delay 1 s. Repeats come on top of the first
    // firing, so there are three: frame 60, then every 30 frames.
    node->schedule([this](float) { firedAt.push_back(engine.framesElapsed()); }, 0.5f, 2, 1.0f,
                   "tick");
    engine.advanceSeconds(5);
    EXPECT_EQ(firedAt, (std::vector<long>{60, 90, 120}));
    EXPECT_FALSE(node->isScheduled("tick"));

    firedAt.clear();
    node->scheduleOnce([this](float) { firedAt.push_back(engine.framesElapsed()); }, 0.25f, "once");
    EXPECT_TRUE(node->isScheduled("once"));
    engine.advanceSeconds(1);
    // The 5 s above took 300 frames, and 0.25 s is 15 more.
    EXPECT_EQ(firedAt, (std::vector<long>{300 + 15}));
}

TEST_F(SchedulerTest, EveryFrameTimerAfterADelayFiresOncePerFrame) {
    // Interval 0 means every frame: the first firing comes after 0.5 s, at frame 30, and the two
    // repeats on the next frames.
    node->schedule([this](float) { firedAt.push_back(engine.framesElapsed()); }, 0, 2, 0.5f,
                   "soon");
    engine.advanceSeconds(1);
    EXPECT_EQ(firedAt, (std::vector<long>{30, 31, 32}));
}

TEST_F(SchedulerTest, LongFrameCatchesUpEveryMissedFiring) {
    int count = 0;
    node->schedule(
        [&](float dt) {
            // Each catch-up call receives the interval, not the length of the long frame.
            EXPECT_FLOAT_EQ(dt, 0.1f);
            ++count;
        },
        0.1f, "tick");
    engine.clock().advance(1.0);
    engine.director().mainLoop();
    EXPECT_EQ(count, 10);
    // Six frames make another 0.1 s, which is one firing more.
    engine.advanceFrames(6);
    EXPECT_EQ(count, 11);
}

TEST_F(SchedulerTest, CancelByKeyIsPerTarget) {
    auto other = Node::create();
    engine.scene().addChild(other);
    int mine = 0;
    int theirs = 0;
    // Both nodes use the same key, so a cancel that looked at the key alone would stop the second
    // timer at 3 as well.
    node->schedule([&](float) { ++mine; }, 0.1f, "tick");
    other->schedule([&](float) { ++theirs; }, 0.1f, "tick");
    engine.advanceSeconds(0.3);
    node->unschedule("tick");
    engine.advanceSeconds(0.3);
    EXPECT_EQ(mine, 3);
    EXPECT_EQ(theirs, 6);
    EXPECT_TRUE(other->isScheduled("tick"));
}

TEST_F(SchedulerTest, TimerCancelledFromInsideItselfNeverFiresAgain) {
    int count = 0;
    node->schedule(
        [&](float) {
            if (++count == 2) {
                node->unschedule("poll");
            }
        },
        1.0f / 30, "poll");
    // One second holds 30 firings at this interval; the cancel at the second one has to drop the
    // other 28.
    engine.clock().advance(1.0);  // a long frame: the catch-up stops at the cancel
    engine.director().mainLoop();
    engine.advanceSeconds(1);
    EXPECT_EQ(count, 2);

    // Replacing its own key from inside: the old timer ends, the new one takes over.
    std::vector<std::string> calls;
    // The old timer fires at 0.1 s and the new one 0.5 s later. Two seconds would leave room for
    // many more firings if the old one lived on.
    node->schedule(
        [&](float) {
            calls.push_back("old");
            node->scheduleOnce([&](float) { calls.push_back("new"); }, 0.5f, "poll");
        },
        0.1f, "poll");
    engine.advanceSeconds(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"old", "new"}));
}

TEST_F(SchedulerTest, FrameRunsTasksTimersActionsUpdatesInThisOrder) {
    class Updating : public Node {
    public:
        explicit Updating(std::vector<std::string>* log) : log_(log) {}
        void update(float) override { log_->push_back("update"); }

    private:
        std::vector<std::string>* log_;
    };
    std::vector<std::string> log;
    auto updating = engine::adoptRef(new Updating(&log));
    engine.scene().addChild(updating);
    // The update is registered first and runs last, and the task is posted last and runs first, so
    // the order belongs to the frame, not to the calls here.
    updating->scheduleUpdate();
    updating->schedule([&](float) { log.push_back("timer"); }, "every frame");
    updating->runAction(engine::CallFunc::create([&] { log.push_back("action"); }));
    engine::runOnMainThread([&] { log.push_back("task"); });

    engine.advanceFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"task", "timer", "action", "update"}));
}

TEST_F(SchedulerTest, TimersPauseWhileTheNodeIsOffTheTreeAndDieWithIt) {
    int count = 0;
    node->schedule([&](float) { ++count; }, 0.1f, "tick");
    engine.advanceSeconds(0.2);
    // Passing false keeps the timer on the node. The second spent off the tree is not made up for:
    // after the return one firing needs its own 0.1 s.
    node->removeFromParent(false);
    engine.advanceSeconds(1);
    EXPECT_EQ(count, 2);
    engine.scene().addChild(node);
    engine.advanceSeconds(0.1);
    EXPECT_EQ(count, 3);

    node->removeFromParent(false);
    // Off the tree, this pointer is the node's last holder.
    node.reset();  // the node dies; its timer with it
    EXPECT_FALSE(engine.director().getScheduler().hasFiniteTimers());
    engine.advanceSeconds(1);
    EXPECT_EQ(count, 3);
}

TEST_F(SchedulerTest, TimerMayDropTheLastHolderOfItsOwnNode) {
    bool ran = false;
    node->scheduleOnce(
        [&](float) {
            node->removeFromParent();
            node.reset();  // the node is destroyed once the callback returns
            // Written through the closure after the node was let go, so the scheduler has to keep
            // the callback alive until it returns.
            ran = true;
        },
        0.1f, "close");
    engine.advanceSeconds(0.5);
    EXPECT_TRUE(ran);
    EXPECT_EQ(engine.scene().getChildrenCount(), 0u);
}

}  // namespace
