#pragma once

#include <memory>
#include <string>

#include "engine/scene/Clock.h"
#include "engine/scene/DeviceProfile.h"
#include "engine/scene/Director.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Scene.h"

namespace testing_support {

// A headless engine on a manual clock for tests: no window, no drawing (unless a test sets a
// frame renderer), time moves only when the test says so.
//
// Construction resets the director, installs the clock and the device, and runs a fresh
// scene; destruction resets the director again, so every test starts clean.
//
// Example:
//   EngineHarness engine;
//   auto button = ...; engine.scene().addChild(button);
//   engine.tap({100, 200});
//   engine.advanceSeconds(0.5);
class EngineHarness {
public:
    static constexpr double kFrame = 1.0 / 60;

    explicit EngineHarness(const engine::DeviceProfile& device = engine::DeviceProfile::phone());
    ~EngineHarness();
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    engine::Director& director() { return engine::Director::getInstance(); }
    engine::ManualClock& clock() { return *clock_; }
    // The running scene.
    engine::Scene& scene() { return *director().getRunningScene(); }

    // Engine time since the harness started, in whole frames of 1/60 s (rounded).
    long framesElapsed() const;

    // `count` frames of 1/60 s each.
    void advanceFrames(int count);
    // Frames of 1/60 s until `seconds` have passed (the last frame shorter when needed).
    void advanceSeconds(double seconds);
    // Runs frames until no posted task ran in a frame and no finite action or timer is left
    // (repeat-forever actions and timers do not count); at most `maxFrames`. Returns whether
    // the engine became idle.
    bool runUntilIdle(int maxFrames = 60 * 60);

    // Touch input at world points (design units), delivered at once, between frames.
    void touchDown(const engine::Vec2& point, int id = 0);
    void touchMove(const engine::Vec2& point, int id = 0);
    void touchUp(const engine::Vec2& point, int id = 0);
    void touchCancel(int id = 0);
    // Down and up at the same point with no frame between.
    void tap(const engine::Vec2& point, int id = 0);

    void pressBack();
    // Types `text` into the focused receiver, if any.
    void type(const std::string& text);

private:
    std::shared_ptr<engine::ManualClock> clock_;
};

}  // namespace testing_support
