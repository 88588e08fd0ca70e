/*
 * Drives the director singleton by hand: a step moves the manual clock first and then runs one
 * main loop, so that loop already sees the new time. Touch, back-key and text calls go straight to
 * the dispatcher or the text input and run no frame, so effects that need time show after a later
 * advance. Constructor and destructor both reset the shared director, so two harnesses must not
 * live at once.
 */
#include "support/EngineHarness.h"

#include <cmath>

#include "engine/base/MainThread.h"

namespace testing_support {

EngineHarness::EngineHarness(const engine::DeviceProfile& device)
    : clock_(std::make_shared<engine::ManualClock>()) {
    engine::setMainThread();
    auto& d = director();
    d.reset();
    d.setClock(clock_);
    d.setDeviceProfile(device);
    d.runWithScene(engine::Scene::create());
}

EngineHarness::~EngineHarness() {
    director().reset();
}

long EngineHarness::framesElapsed() const {
    return std::lround(clock_->now() / kFrame);
}

void EngineHarness::advanceFrames(int count) {
    for (int i = 0; i < count; ++i) {
        clock_->advance(kFrame);
        director().mainLoop();
    }
}

void EngineHarness::advanceSeconds(double seconds) {
    // Whole frames by count, so that rounding never adds or drops a frame.
    const double frames = seconds / kFrame;
    // The 1e-9 saves a frame when the division lands just under a whole number: 0.6 s must give 36
    // frames, not 35.
    const auto whole = static_cast<int>(frames + 1e-9);
    advanceFrames(whole);
    const double rest = seconds - whole * kFrame;
    // For 0.51 s, 30 frames cover 0.5 s and this last one takes 0.01 s. A rounding leftover, which
    // may be negative, runs no frame.
    if (rest > 1e-9) {
        clock_->advance(rest);
        director().mainLoop();
    }
}

bool EngineHarness::runUntilIdle(int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        clock_->advance(kFrame);
        auto& d = director();
        d.mainLoop();
        // A task posted during this frame runs in the next one: drain it before deciding.
        const size_t ranLate = engine::runPendingMainThreadTasks();
        if (ranLate == 0 && !d.getActionManager().hasFiniteActions() &&
            !d.getScheduler().hasFiniteTimers()) {
            return true;
        }
    }
    return false;
}

void EngineHarness::touchDown(const engine::Vec2& point, int id) {
    director().getEventDispatcher().touchBegan(id, point);
}

void EngineHarness::touchMove(const engine::Vec2& point, int id) {
    director().getEventDispatcher().touchMoved(id, point);
}

void EngineHarness::touchUp(const engine::Vec2& point, int id) {
    director().getEventDispatcher().touchEnded(id, point);
}

void EngineHarness::touchCancel(int id) {
    director().getEventDispatcher().touchCancelled(id);
}

void EngineHarness::tap(const engine::Vec2& point, int id) {
    touchDown(point, id);
    touchUp(point, id);
}

void EngineHarness::pressBack() {
    director().getEventDispatcher().backKeyPressed();
}

void EngineHarness::type(const std::string& text) {
    director().getTextInput().insertText(text);
}

}  // namespace testing_support
