#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"

namespace engine {

// A node that can show the frames of an Animation (the render layer's sprite implements it;
// the frames are its own picture-frame objects, handed back as they were given).
class AnimationFrameTarget {
public:
    virtual ~AnimationFrameTarget() = default;
    virtual void setAnimationFrame(Ref& frame) = 0;

protected:
    AnimationFrameTarget() = default;
};

// The frames of a frame animation and the time each one shows (seconds).
class Animation : public Ref {
public:
    // Null frames are left out.
    static RefPtr<Animation> create(std::vector<RefPtr<Ref>> frames, double delayPerFrame);
    const std::vector<RefPtr<Ref>>& getFrames() const { return frames_; }
    double getDelayPerFrame() const { return delayPerFrame_; }
    double getDuration() const { return delayPerFrame_ * static_cast<double>(frames_.size()); }

private:
    Animation(std::vector<RefPtr<Ref>> frames, double delayPerFrame);
    std::vector<RefPtr<Ref>> frames_;
    double delayPerFrame_;
};

// Shows the frames one after another: frame i from i × delay on; frame 0 as soon as the
// action starts. The target must be an AnimationFrameTarget; on any other node the action
// only takes its time.
class Animate : public ActionInterval {
public:
    // Null when `animation` is null.
    static RefPtr<Animate> create(const RefPtr<Animation>& animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;
    const RefPtr<Animation>& getAnimation() const { return animation_; }

private:
    explicit Animate(const RefPtr<Animation>& animation)
        : ActionInterval(animation->getDuration()), animation_(animation) {}
    void show(size_t index);

    RefPtr<Animation> animation_;
    size_t shown_ = 0;
    bool anyShown_ = false;
};

}  // namespace engine
