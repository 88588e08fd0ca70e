/*
 * Drives the frame loop, swaps scenes and converts between pixels and design units. Each frame
 * takes its delta from the clock and hands that one value to timers, actions and updates in turn,
 * then draws. lastFrameTime_ is the shared reference point: changing the clock, resuming and
 * resetting all move it to the present so that no stale interval reaches the next frame. Scene
 * changes go through switchTo, which ends touches before the old scene exits.
 */
#include "engine/scene/Director.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

namespace engine {

Director& Director::getInstance() {
    // Never destroyed: nodes that die during static destruction still reach their scheduler.
    static Director* instance = new Director();
    return *instance;
}

Director::Director() : clock_(std::make_shared<RealClock>()) {
    lastFrameTime_ = clock_->now();
}

void Director::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) {
        return;
    }
    clock_ = std::move(clock);
    lastFrameTime_ = clock_->now();
}

void Director::setDeviceProfile(const DeviceProfile& profile) {
    // Width and design scale are used as divisors elsewhere, so zero must not get in. The negated
    // test also refuses a NaN density.
    if (profile.widthPixels <= 0 || profile.heightPixels <= 0 || !(profile.dpi > 0)) {
        log("Director: invalid device profile ignored");
        return;
    }
    profile_ = profile;
}

Size Director::getFrameSize() const {
    return {static_cast<float>(profile_.widthPixels), static_cast<float>(profile_.heightPixels)};
}

void Director::setDesignWidth(float designWidth) {
    if (designWidth > 0) {
        designWidth_ = designWidth;
    }
}

Size Director::getDesignResolutionSize() const {
    // With the defaults, 1536 * 1920 / 1080 gives a height of about 2730.7 units.
    return {designWidth_, designWidth_ * static_cast<float>(profile_.heightPixels) /
                              static_cast<float>(profile_.widthPixels)};
}

float Director::getDesignScale() const {
    return static_cast<float>(profile_.widthPixels) / designWidth_;
}

Vec2 Director::convertFramePointToWorld(const Vec2& pixelPoint) const {
    const float scale = getDesignScale();
    // Flips y before scaling. On the default screen the scale is 1080 / 1536 = 0.703, so pixel (0,
    // 0) becomes about (0, 2730.7), the top-left corner in world space.
    return {pixelPoint.x / scale,
            (static_cast<float>(profile_.heightPixels) - pixelPoint.y) / scale};
}

void Director::runWithScene(const RefPtr<Scene>& scene) {
    switchTo(scene);
}

void Director::replaceScene(const RefPtr<Scene>& scene) {
    switchTo(scene);
}

void Director::switchTo(const RefPtr<Scene>& scene) {
    if (!mainThreadMarked_) {
        setMainThread();
        mainThreadMarked_ = true;
    }
    ENGINE_ASSERT_MAIN_THREAD();
    if (!scene) {
        log("Director: cannot run a null scene");
        return;
    }
    // Running the current scene again is a no-op; otherwise it would exit and be cleaned up just
    // before being entered again.
    if (scene == runningScene_) {
        return;
    }
    // Touches in progress end as cancelled while the old scene's listeners can still hear.
    eventDispatcher_.cancelAllTouches();
    RefPtr<Scene> old = std::move(runningScene_);  // alive until it has exited
    // Set before the old scene exits, so code run from onExit or cleanup already sees the new
    // scene as the running one.
    runningScene_ = scene;
    if (old) {
        old->onExit();
        old->cleanup();
    }
    scene->onEnter();
}

void Director::mainLoop() {
    if (!mainThreadMarked_) {
        setMainThread();
        mainThreadMarked_ = true;
    }
    ENGINE_ASSERT_MAIN_THREAD();
    const double now = clock_->now();
    // A clock that has not advanced gives a zero delta, never a negative one.
    const double dt = now > lastFrameTime_ ? now - lastFrameTime_ : 0.0;
    lastFrameTime_ = now;
    deltaTime_ = static_cast<float>(dt);
    ++totalFrames_;
    // Both frame counters move before posted tasks run, so an action started by a task counts as
    // added in this frame and is first stepped in the next one.
    scheduler_.beginFrame();
    actionManager_.beginFrame();

    runPendingMainThreadTasks();
    if (!paused_) {
        scheduler_.runTimers(dt);
        actionManager_.update(dt);
        scheduler_.runUpdates(dt);
    }
    drawFrame();
}

void Director::drawFrame() {
    if (frameRenderer_ && runningScene_) {
        RefPtr<Scene> scene = runningScene_;  // the renderer may switch scenes
        frameRenderer_(*scene);
    }
}

void Director::setFrameRenderer(std::function<void(Scene&)> renderer) {
    frameRenderer_ = std::move(renderer);
}

void Director::pause() {
    paused_ = true;
}

void Director::resume() {
    // Resuming when not paused must leave the reference time alone, or the time since the last
    // frame would be lost.
    if (paused_) {
        // Time spent paused (with or without frames) is not handed to the next frame.
        lastFrameTime_ = clock_->now();
    }
    paused_ = false;
}

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0) {
        animationInterval_ = seconds;
    }
}

void Director::reset() {
    ENGINE_ASSERT_MAIN_THREAD();
    eventDispatcher_.cancelAllTouches();
    RefPtr<Scene> old = std::move(runningScene_);
    if (old) {
        old->onExit();
        old->cleanup();
    }
    // Listeners go only after the touches were cancelled and the scene has exited, so they can
    // still hear the cancellation.
    eventDispatcher_.removeAllListeners();
    if (textInput_.getFocused()) {
        textInput_.detach(textInput_.getFocused());
    }
    actionManager_.removeAll();
    scheduler_.removeAll();
    discardPendingMainThreadTasks();
    old.reset();
    // Destroying the old scene may have stopped more; drop whatever its destructors left.
    actionManager_.removeAll();
    scheduler_.removeAll();
    frameRenderer_ = nullptr;
    paused_ = false;
    profile_ = DeviceProfile();
    designWidth_ = kDefaultDesignWidth;
    animationInterval_ = 1.0 / 60;
    clock_ = std::make_shared<RealClock>();
    lastFrameTime_ = clock_->now();
    deltaTime_ = 0;
}

}  // namespace engine
