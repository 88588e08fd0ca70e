#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/Animate.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "support/EngineHarness.h"

namespace {

using engine::Node;
using engine::RefPtr;

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { engine.scene().addChild(node); }

    testing_support::EngineHarness engine;
    RefPtr<Node> node = Node::create();
};

TEST_F(ActionTest, EasingShapesProgressAtChosenTimes) {
    enum class Curve { Linear, ExponentialOut, QuadraticIn };
    const struct {
        Curve curve;
        int frames;  // of 1/60 s into a one-second move from x = 0 to x = 100
        float x;
    } cases[] = {
        {Curve::Linear, 15, 25},
        {Curve::Linear, 60, 100},
        {Curve::ExponentialOut, 6, 100 * (1 - std::pow(2.0f, -1.0f))},
        {Curve::ExponentialOut, 15, 100 * (1 - std::pow(2.0f, -2.5f))},
        {Curve::ExponentialOut, 30, 100 * (1 - std::pow(2.0f, -5.0f))},
        {Curve::ExponentialOut, 60, 100},
        {Curve::QuadraticIn, 15, 6.25f},
        {Curve::QuadraticIn, 30, 25},
        {Curve::QuadraticIn, 45, 56.25f},
        {Curve::QuadraticIn, 60, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.curve)) + " at frame " +
                     std::to_string(c.frames));
        node->stopAllActions();
        node->setPosition(0, 0);
        RefPtr<engine::FiniteTimeAction> move = engine::MoveTo::create(1, {100, 0});
        switch (c.curve) {
            case Curve::Linear:
                break;
            case Curve::ExponentialOut:
                move = engine::EaseExponentialOut::create(move);
                break;
            case Curve::QuadraticIn:
                move = engine::EaseQuadraticIn::create(move);
                break;
        }
        node->runAction(move);
        engine.advanceFrames(c.frames);
        EXPECT_NEAR(node->getPositionX(), c.x, 0.01);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.frames < 60 ? 1u : 0u);
    }
}

TEST_F(ActionTest, SequenceRunsCallFunctionsInOrderAtTheirMoments) {
    std::vector<std::pair<std::string, long>> calls;
    auto record = [&](std::string label) {
        return engine::CallFunc::create(
            [&calls, this, label] { calls.emplace_back(label, engine.framesElapsed()); });
    };
    auto sequence = engine::Sequence::create(record("first"), engine::DelayTime::create(0.5),
                                             record("second"), record("third"),
                                             engine::MoveBy::create(0.25, {30, 0}), record("last"));
    EXPECT_DOUBLE_EQ(sequence->getDuration(), 0.75);
    node->runAction(sequence);

    engine.advanceFrames(60);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, long>>{
                         {"first", 1}, {"second", 30}, {"third", 30}, {"last", 45}}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);

    // One long frame passes every moment at once: still all, in order.
    calls.clear();
    node->runAction(sequence->clone());
    engine.advanceSeconds(2);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].first, "first");
    EXPECT_EQ(calls[3].first, "last");
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
}

TEST_F(ActionTest, ActionStartedBetweenFramesEndsExactlyOnTime) {
    node->runAction(engine::MoveTo::create(0.5, {90, 0}));
    engine.advanceFrames(29);
    EXPECT_NEAR(node->getPositionX(), 87, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    engine.advanceFrames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 90);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionStartedDuringAFrameCountsFromThatFrame) {
    // Started at 0.5 s (frame 30) from a timer or a call-function: its half second ends at
    // frame 60, whichever phase of frame 30 started it.
    auto moveOn = [this] { node->runAction(engine::MoveTo::create(0.5, {100, 0})); };
    for (const bool fromTimer : {true, false}) {
        SCOPED_TRACE(fromTimer ? "timer" : "call-function");
        node->setPosition(0, 0);
        if (fromTimer) {
            node->scheduleOnce([moveOn](float) { moveOn(); }, 0.5f, "start");
        } else {
            node->runAction(engine::Sequence::create(engine::DelayTime::create(0.5),
                                                     engine::CallFunc::create(moveOn)));
        }
        engine.advanceFrames(59);
        EXPECT_LT(node->getPositionX(), 100);
        engine.advanceFrames(1);
        EXPECT_FLOAT_EQ(node->getPositionX(), 100);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, RepeatRunsItsPartTheGivenNumberOfTimes) {
    int count = 0;
    auto pass = engine::Sequence::create(engine::MoveBy::create(0.1, {10, 0}),
                                         engine::CallFunc::create([&] { ++count; }));
    for (unsigned times : {0u, 1u, 3u}) {
        SCOPED_TRACE(times);
        count = 0;
        node->setPosition(0, 0);
        node->runAction(engine::Repeat::create(pass->cloneFinite(), times));
        engine.advanceSeconds(0.1 * times - 0.05);
        EXPECT_EQ(count, times == 0 ? 0 : static_cast<int>(times) - 1);
        engine.advanceSeconds(1);
        EXPECT_EQ(count, static_cast<int>(times));
        EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f * static_cast<float>(times));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, RepeatForeverKeepsExactTimeAcrossLongFrames) {
    int count = 0;
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(0.1), engine::CallFunc::create([&] { ++count; }))));
    engine.advanceFrames(60);
    EXPECT_EQ(count, 10);
    engine.clock().advance(1.0);  // one frame of a whole second
    engine.director().mainLoop();
    EXPECT_EQ(count, 20);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(engine.runUntilIdle());  // an endless action does not keep the engine busy
}

TEST_F(ActionTest, StoppingByTagMidRunLeavesTheOthersRunning) {
    auto move = engine::MoveTo::create(1, {100, 0});
    move->setTag(1);
    auto fade = engine::FadeOut::create(1);
    fade->setTag(2);
    auto scale = engine::ScaleTo::create(1, 3);
    scale->setTag(1);
    node->runAction(move);
    node->runAction(fade);
    node->runAction(scale);

    engine.advanceFrames(30);
    node->stopActionByTag(1);  // the first with the tag: the move
    EXPECT_EQ(node->getActionByTag(1), scale.get());
    engine.advanceFrames(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_FLOAT_EQ(node->getScale(), 3);

    node->runAction(engine::MoveTo::create(1, {0, 0}))->setTag(5);
    node->runAction(engine::FadeIn::create(1))->setTag(5);
    engine.advanceFrames(15);
    node->stopAllActionsByTag(5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    engine.advanceFrames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 37.5f);
    EXPECT_EQ(node->getOpacity(), 64);
}

TEST_F(ActionTest, RunningActionIsRefusedOnASecondNode) {
    auto other = Node::create();
    engine.scene().addChild(other);
    auto move = engine::MoveBy::create(1, {60, 0});
    node->runAction(move);
    engine::LogCapture log;
    other->runAction(move);
    node->runAction(move);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>(
                  2, "ActionManager: the action already runs; run a clone of it instead"));
    engine.advanceSeconds(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
    EXPECT_FLOAT_EQ(other->getPositionX(), 0);

    other->runAction(move);  // finished: it may run again
    engine.advanceSeconds(1);
    EXPECT_FLOAT_EQ(other->getPositionX(), 60);
}

TEST_F(ActionTest, SpawnRunsPartsTogetherForTheLongestDuration) {
    node->setRotation(350);
    auto spawn =
        engine::Spawn::create(engine::RotateTo::create(0.5, 10), engine::FadeTo::create(1, 55));
    EXPECT_DOUBLE_EQ(spawn->getDuration(), 1);
    node->runAction(spawn);
    engine.advanceFrames(15);
    EXPECT_NEAR(node->getRotation(), 360, 1e-3);  // the short way round
    engine.advanceFrames(15);
    EXPECT_FLOAT_EQ(node->getRotation(), 10);
    EXPECT_EQ(node->getOpacity(), 155);
    engine.advanceFrames(30);
    EXPECT_EQ(node->getOpacity(), 55);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsWaitWhileTheirNodeIsNotRunningOrTheDirectorIsPaused) {
    auto loose = Node::create();
    loose->runAction(engine::MoveTo::create(0.5, {50, 0}));
    engine.advanceSeconds(1);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 0);
    engine.scene().addChild(loose);
    engine.advanceFrames(15);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 25);

    engine.director().pause();
    engine.advanceSeconds(5);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 25);
    engine.director().resume();
    engine.advanceFrames(5);
    EXPECT_NEAR(loose->getPositionX(), 100.0f / 3, 1e-3);

    // In the background the platform may run no frames at all.
    engine.director().pause();
    engine.clock().advance(30);
    engine.director().resume();
    engine.advanceFrames(5);
    EXPECT_NEAR(loose->getPositionX(), 250.0f / 6, 1e-3);
    engine.advanceFrames(5);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 50);
}

// A node that shows animation frames the way a sprite does.
class FrameProbe : public Node, public engine::AnimationFrameTarget {
public:
    static RefPtr<FrameProbe> create() { return engine::adoptRef(new FrameProbe()); }
    void setAnimationFrame(engine::Ref& frame) override {
        shown.push_back(static_cast<Node&>(frame).getName());
    }
    std::vector<std::string> shown;
};

TEST_F(ActionTest, FrameAnimationShowsEachFrameForItsDelay) {
    std::vector<RefPtr<engine::Ref>> frames;
    for (const char* name : {"f0", "f1", "f2"}) {
        auto frame = Node::create();
        frame->setName(name);
        frames.push_back(frame);
    }
    auto sprite = FrameProbe::create();
    engine.scene().addChild(sprite);
    sprite->runAction(engine::RepeatForever::create(
        engine::Animate::create(engine::Animation::create(frames, 0.1))));
    EXPECT_EQ(sprite->shown, (std::vector<std::string>{"f0"}));
    engine.advanceFrames(5);
    EXPECT_EQ(sprite->shown.size(), 1u);
    engine.advanceFrames(1);
    EXPECT_EQ(sprite->shown.back(), "f1");
    engine.advanceFrames(12);
    EXPECT_EQ(sprite->shown, (std::vector<std::string>{"f0", "f1", "f2", "f0"}));
}

}  // namespace
