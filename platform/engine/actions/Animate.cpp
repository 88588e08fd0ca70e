/*
 * Maps the progress of an interval action to a frame index and hands that frame to the target.
 * Both the start and each update go through show, which skips a frame that is already displayed.
 */
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

RefPtr<Animation> Animation::create(std::vector<RefPtr<Ref>> frames, double delayPerFrame) {
    // show dereferences frames without a check, and the duration counts them, so nulls go before
    // construction.
    frames.erase(std::remove(frames.begin(), frames.end(), nullptr), frames.end());
    return adoptRef(new Animation(std::move(frames), delayPerFrame));
}

Animation::Animation(std::vector<RefPtr<Ref>> frames, double delayPerFrame)
    : frames_(std::move(frames)), delayPerFrame_(delayPerFrame > 0 ? delayPerFrame : 0) {}

RefPtr<Animate> Animate::create(const RefPtr<Animation>& animation) {
    return animation ? adoptRef(new Animate(animation)) : nullptr;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Makes a restarted action hand over frame 0 again, even if that was the last one shown.
    anyShown_ = false;
    show(0);
}

void Animate::update(float t) {
    const size_t count = animation_->getFrames().size();
    if (count == 0) {
        return;
    }
    const double position = static_cast<double>(t) * static_cast<double>(count);
    // The epsilon absorbs float rounding: with 10 frames, 0.7f gives 6.9999999, which must select
    // frame 7. At t = 1 the index would be 10, so it is limited to 9.
    const auto index = static_cast<size_t>(std::floor(position + actionTiming::kEpsilon));
    show(std::min(index, count - 1));
}

void Animate::show(size_t index) {
    const auto& frames = animation_->getFrames();
    if (!target_ || index >= frames.size() || (anyShown_ && shown_ == index)) {
        return;
    }
    if (auto* display = dynamic_cast<AnimationFrameTarget*>(target_)) {
        shown_ = index;
        anyShown_ = true;
        display->setAnimationFrame(*frames[index]);
    }
}

RefPtr<Action> Animate::clone() const {
    return tagged(create(animation_));
}

}  // namespace engine
