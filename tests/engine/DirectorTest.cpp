#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/scene/DeviceProfile.h"
#include "support/EngineHarness.h"

namespace {

using engine::DeviceProfile;
using engine::Director;
using engine::Size;
using engine::Vec2;

TEST(DirectorTest, FixedWidthDesignResolutionFollowsTheDevice) {
    const struct {
        DeviceProfile device;
        Size design;
        float scale;
    } cases[] = {
        {DeviceProfile::phone(), {1536, 2730.6667f}, 0.703125f},
        {DeviceProfile::tablet(), {1536, 2048}, 1},
        {{3072, 4096, 300}, {1536, 2048}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.device.widthPixels) + "x" +
                     std::to_string(c.device.heightPixels));
        testing_support::EngineHarness engine(c.device);
        auto& director = engine.director();
        EXPECT_EQ(director.getFrameSize(), Size(static_cast<float>(c.device.widthPixels),
                                                static_cast<float>(c.device.heightPixels)));
        EXPECT_FLOAT_EQ(director.getDpi(), c.device.dpi);
        EXPECT_FLOAT_EQ(director.getVisibleSize().width, c.design.width);
        EXPECT_NEAR(director.getVisibleSize().height, c.design.height, 1e-2);
        EXPECT_FLOAT_EQ(director.getDesignScale(), c.scale);
        EXPECT_EQ(engine.scene().getContentSize(), director.getVisibleSize());
        // The window's top-left pixel is the world's top-left corner.
        const Vec2 topLeft = director.convertFramePointToWorld({0, 0});
        EXPECT_FLOAT_EQ(topLeft.x, 0);
        EXPECT_NEAR(topLeft.y, c.design.height, 1e-2);
    }
}

TEST(DirectorTest, DeviceProfileParsesNamesAndSizes) {
    const struct {
        const char* text;
        std::optional<DeviceProfile> want;
    } cases[] = {
        {"phone", DeviceProfile::phone()},
        {"tablet", DeviceProfile::tablet()},
        {"720x1280@320", DeviceProfile{720, 1280, 320}},
        {"1080x1920@440.5", DeviceProfile{1080, 1920, 440.5f}},
        {"0x1280@320", std::nullopt},
        {"720x1280@0", std::nullopt},
        {"720x1280", std::nullopt},
        {"720x@320", std::nullopt},
        {"720x1280@320dpi", std::nullopt},
        {"-720x1280@320", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DeviceProfile::parse(c.text), c.want);
    }
}

TEST(DirectorTest, ATabletHasAShortSideOfAtLeastFourAndAHalfInches) {
    const struct {
        DeviceProfile device;
        bool tablet;
    } cases[] = {
        {DeviceProfile::phone(), false}, {DeviceProfile::tablet(), true},
        {{1080, 1920, 240.0f}, true},   // 4.5 inches exactly
        {{1080, 1920, 241.0f}, false},  // just below
        {{1920, 1080, 440.6f}, false},  // landscape: the short side counts
        {{1080, 1920, 0.0f}, true},     // unknown density
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.device.widthPixels) + "x" +
                     std::to_string(c.device.heightPixels) + "@" + std::to_string(c.device.dpi));
        EXPECT_EQ(c.device.isTablet(), c.tablet);
    }
}

TEST(DirectorTest, ReplacingTheSceneEndsTheOldOne) {
    testing_support::EngineHarness engine;
    engine::WeakPtr<engine::Scene> first(engine.director().getRunningScene());
    auto child = engine::Node::create();
    engine.scene().addChild(child);
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "tick");

    auto second = engine::Scene::create();
    engine.director().replaceScene(second);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(child->isRunning());
    EXPECT_TRUE(second->isRunning());
    engine.advanceFrames(3);
    EXPECT_EQ(ticks, 0);  // cleaned up with its scene
}

TEST(DirectorTest, FrameRendererDrawsTheRunningSceneAndPausedFramesStillRunTasks) {
    testing_support::EngineHarness engine;
    engine.advanceFrames(2);  // headless: no renderer, nothing to draw

    std::vector<engine::Scene*> drawn;
    engine.director().setFrameRenderer([&](engine::Scene& scene) { drawn.push_back(&scene); });
    int tasks = 0;
    int ticks = 0;
    engine.scene().schedule([&](float) { ++ticks; }, "tick");
    engine.director().pause();
    engine::runOnMainThread([&] { ++tasks; });
    engine.advanceFrames(3);
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(drawn, std::vector<engine::Scene*>(3, engine.director().getRunningScene()));

    engine.director().resume();
    engine.advanceFrames(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_FLOAT_EQ(engine.director().getDeltaTime(), 1.0f / 60);
}

TEST(DirectorTest, RunUntilIdleStopsWhenNothingFiniteIsLeft) {
    testing_support::EngineHarness engine;
    bool done = false;
    engine.scene().scheduleOnce([&](float) { engine::runOnMainThread([&] { done = true; }); }, 2.0f,
                                "late");
    EXPECT_TRUE(engine.runUntilIdle());
    EXPECT_TRUE(done);
    engine.scene().schedule([](float) {}, 1.0f, "forever");
    EXPECT_TRUE(engine.runUntilIdle(1));
}

}  // namespace
