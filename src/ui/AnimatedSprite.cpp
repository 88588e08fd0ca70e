/*
 * Collects the frames of a named animation from the shared sprite frame cache and plays them as
 * engine actions. load fills animationName_ and frames_; the play methods build a new Animate from
 * frames_ and hand it to runAnimation, which keeps one tagged animation at a time. After a failed
 * load frames_ is empty, and play and playloop do nothing until a later load succeeds.
 */
#include "ui/AnimatedSprite.h"

#include <cstdio>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/base/MainThread.h"
#include "engine/render/SpriteFrameCache.h"
#include "ui/UiMetrics.h"

namespace {

constexpr float kLowResolutionScale = 1.75f;
constexpr int kSheets = 3;
constexpr int kAnimationTag = 0x414E;  // the running frame animation

// Index 7 of "walk" gives "walk/0007"; the zero padding must match the names in the sheets.
std::string frameName(const std::string& name, int index) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", index);
    return name + "/" + digits;
}

}  // namespace

engine::RefPtr<AnimatedSprite> AnimatedSprite::create(const std::string& name) {
    auto sprite = engine::adoptRef(new AnimatedSprite());
    return sprite->initWithName(name) ? sprite : nullptr;
}

bool AnimatedSprite::initWithName(const std::string& name) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Sprite::init()) {
        return false;
    }
    if (UiMetrics::isLowres()) {
        setScale(kLowResolutionScale);
    }
    return load(name);
}

bool AnimatedSprite::load(const std::string& name) {
    ENGINE_ASSERT_MAIN_THREAD();
    frames_.clear();
    stopAllActions();
    animationName_ = name;
    auto& cache = engine::SpriteFrameCache::getInstance();
    const std::string folder = UiMetrics::isLowres() ? "sd/" : "hd/";
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        const std::string file =
            "animations/" + folder + name + "-" + std::to_string(sheet) + ".plist";
        // The cache is shared, so a sheet that another sprite has already loaded is not read
        // again.
        if (!cache.isSpriteFramesWithFileLoaded(file)) {
            cache.addSpriteFramesWithFile(file);
        }
    }
    // Names are tried from 0 up until one is missing: 0000 to 0011 give 12 frames, 0.6 s at 0.05 s
    // each.
    for (int index = 0;; ++index) {
        auto frame = cache.getSpriteFrameByName(frameName(name, index));
        if (!frame) {
            break;
        }
        frames_.push_back(frame);
    }
    if (frames_.empty()) {
        return false;
    }
    setSpriteFrame(frames_.front());
    return true;
}

engine::RefPtr<engine::Animate> AnimatedSprite::newAnimate() {
    std::vector<engine::RefPtr<engine::Ref>> frames(frames_.begin(), frames_.end());
    animation_ = engine::Animation::create(std::move(frames), kSecondsPerFrame);
    return engine::Animate::create(animation_);
}

void AnimatedSprite::runAnimation(const engine::RefPtr<engine::Action>& action) {
    // Only the tagged animation is replaced; other actions on the sprite go on, unlike in load and
    // stop.
    stopAllActionsByTag(kAnimationTag);
    action->setTag(kAnimationTag);
    runAction(action);
}

void AnimatedSprite::play() {
    if (!frames_.empty()) {
        runAnimation(newAnimate());
    }
}

void AnimatedSprite::playloop() {
    if (!frames_.empty()) {
        runAnimation(engine::RepeatForever::create(newAnimate()));
    }
}

void AnimatedSprite::playcallback(std::function<void()> callback) {
    auto call = engine::CallFunc::create([callback = std::move(callback)] {
        // Calling an empty std::function would throw.
        if (callback) {
            callback();
        }
    });
    // Without frames the callback still comes, in the next frame.
    runAnimation(frames_.empty() ? engine::RefPtr<engine::Action>(call)
                                 : engine::RefPtr<engine::Action>(
                                       engine::Sequence::create(newAnimate(), call)));
}

void AnimatedSprite::stop() {
    stopAllActions();
}

void AnimatedSprite::setframe(int index) {
    // Does not stop a running animation, which may replace this frame at its next step.
    setSpriteFrame(frameName(animationName_, index));
}
