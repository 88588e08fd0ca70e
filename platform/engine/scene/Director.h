#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/scene/ActionManager.h"
#include "engine/scene/Clock.h"
#include "engine/scene/DeviceProfile.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/TextInput.h"

namespace engine {

// The frame loop and the one running scene; a process-wide object. Main thread only.
//
// One frame (`mainLoop`), in this order: tasks posted with runOnMainThread, timers, actions,
// per-frame updates, then drawing through the frame renderer (none: headless, nothing drawn).
// The frame's delta is the engine clock's time since the previous frame. While paused, a
// frame runs only the posted tasks and the drawing, and engine time spent paused (also when
// the platform runs no frames at all in the background) never reaches timers or actions.
//
// Screen metrics: the device profile gives the frame size in pixels and the DPI. The design
// resolution has a fixed width (1536 by default) and the height that keeps the screen's
// aspect ratio; the visible size is that design size, and one design unit is
// getDesignScale() pixels.
class Director {
public:
    static constexpr float kDefaultDesignWidth = 1536;

    static Director& getInstance();

    // --- clock ---
    // Replaces the engine clock (tests install a ManualClock); the next frame's delta is
    // measured from now on the new clock.
    void setClock(std::shared_ptr<Clock> clock);
    Clock& getClock() const { return *clock_; }
    // The engine clock's time, seconds.
    double now() const { return clock_->now(); }

    // --- screen ---
    void setDeviceProfile(const DeviceProfile& profile);
    const DeviceProfile& getDeviceProfile() const { return profile_; }
    // Pixels.
    Size getFrameSize() const;
    float getDpi() const { return profile_.dpi; }
    void setDesignWidth(float designWidth);
    // Design units: (design width, design width × pixel height ÷ pixel width).
    Size getDesignResolutionSize() const;
    Size getVisibleSize() const { return getDesignResolutionSize(); }
    Vec2 getVisibleOrigin() const { return {}; }
    // Pixels per design unit: pixel width ÷ design width.
    float getDesignScale() const;
    // A point in window pixels (origin top-left, y down) to world space (y up).
    Vec2 convertFramePointToWorld(const Vec2& pixelPoint) const;

    // --- scenes ---
    // Makes `scene` the running scene; the old one (if any) exits and is cleaned up. A null
    // scene is refused with a log line.
    void runWithScene(const RefPtr<Scene>& scene);
    void replaceScene(const RefPtr<Scene>& scene);
    Scene* getRunningScene() const { return runningScene_.get(); }

    // --- frame loop ---
    void mainLoop();
    // Only the drawing step of a frame (through the frame renderer, if set).
    void drawFrame();
    // The render layer draws the running scene here; an empty function turns drawing off.
    void setFrameRenderer(std::function<void(Scene&)> renderer);
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // The wanted time between frames (the platform loop waits for it); 1/60 s by default.
    double getAnimationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds);
    // Delta of the last frame, seconds.
    float getDeltaTime() const { return deltaTime_; }
    // Frames run so far.
    uint64_t getTotalFrames() const { return totalFrames_; }
    // Engine time of the last frame.
    double getFrameTime() const { return lastFrameTime_; }

    // --- services ---
    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actionManager_; }
    EventDispatcher& getEventDispatcher() { return eventDispatcher_; }
    TextInputChannel& getTextInput() { return textInput_; }

    // Ends the running scene and drops every timer, action, listener and pending main-thread
    // task; back to a real clock, the default device and design width, not paused. For a
    // clean engine between tests and at shutdown.
    void reset();

private:
    Director();
    void switchTo(const RefPtr<Scene>& scene);

    std::shared_ptr<Clock> clock_;
    DeviceProfile profile_;
    float designWidth_ = kDefaultDesignWidth;
    RefPtr<Scene> runningScene_;
    std::function<void(Scene&)> frameRenderer_;
    bool paused_ = false;
    bool mainThreadMarked_ = false;
    double animationInterval_ = 1.0 / 60;
    double lastFrameTime_ = 0;
    float deltaTime_ = 0;
    uint64_t totalFrames_ = 0;
    Scheduler scheduler_;
    ActionManager actionManager_;
    EventDispatcher eventDispatcher_;
    TextInputChannel textInput_;
};

}  // namespace engine
