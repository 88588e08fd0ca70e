#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/Animate.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"

// A sprite that plays a frame animation from three sprite sheets:
// "animations/<hd|sd>/<name>-0.plist", "-1.plist", "-2.plist", whose frames are
// "<name>/0000", "<name>/0001", … without gaps (the frames after the first missing one are
// not played). On low-resolution screens the "sd/" sheets are used and the sprite scales
// itself by 1.75, so that both show one size. The base of the mascot. Owned by the node tree;
// main thread.
class AnimatedSprite : public engine::Sprite {
public:
    // Null when the animation's first frame cannot be found.
    static engine::RefPtr<AnimatedSprite> create(const std::string& name);
    bool initWithName(const std::string& name);

    // Switches to another animation: stops every action, loads its sheets (once), shows its
    // first frame. False when that frame cannot be found (the picture stays as it was).
    bool load(const std::string& name);
    // The frames once, 0.05 s each.
    void play();
    // The frames again and again until stopped.
    void playloop();
    // The frames once, then `callback`.
    void playcallback(std::function<void()> callback);
    // Stops every action of the sprite.
    void stop();
    // Shows frame `index` ("<name>/" + four digits); nothing when there is no such frame.
    void setframe(int index);

    const std::string& getName() const { return animationName_; }
    size_t getFrameCount() const { return frames_.size(); }

    static constexpr double kSecondsPerFrame = 0.05;

protected:
    AnimatedSprite() = default;

private:
    // The animation of the collected frames, kept as the last created one.
    engine::RefPtr<engine::Animate> newAnimate();
    void runAnimation(const engine::RefPtr<engine::Action>& action);

    std::string animationName_;
    std::vector<engine::RefPtr<engine::SpriteFrame>> frames_;
    engine::RefPtr<engine::Animation> animation_;
};
