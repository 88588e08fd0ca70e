/*
 * Changes a node's position, scale, rotation or opacity as progress runs from 0 to 1. Starting an
 * action reads the node's present value, and updates work from that start and the end rather than
 * from the previous frame, so rounding errors don't add up. startWithTarget must therefore run
 * before update. Clones are built from the creation parameters, without the start values of a run.
 */
#include "engine/actions/NodeActions.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

namespace {

float lerp(float from, float to, float t) {
    // Returns `to` itself at the end, because from + (to - from) can miss it by a rounding error.
    return t >= 1 ? to : from + (to - from) * t;
}

}  // namespace

RefPtr<MoveTo> MoveTo::create(double duration, const Vec2& position) {
    return adoptRef(new MoveTo(duration, position));
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (target_) {
        target_->setPosition(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t));
    }
}

RefPtr<Action> MoveTo::clone() const {
    return tagged(create(getDuration(), end_));
}

RefPtr<MoveBy> MoveBy::create(double duration, const Vec2& delta) {
    return adoptRef(new MoveBy(duration, delta));
}

void MoveBy::startWithTarget(Node* target) {
    MoveTo::startWithTarget(target);
    // Needs start_, so the base call comes first. From (10, 5) with delta (3, 0) the end is (13,
    // 5), and a second run goes on to (16, 5).
    end_ = start_ + delta_;
}

RefPtr<Action> MoveBy::clone() const {
    // Copies delta_ and not end_, which holds the absolute goal of the last run.
    return tagged(create(getDuration(), delta_));
}

RefPtr<ScaleTo> ScaleTo::create(double duration, float scale) {
    return create(duration, scale, scale);
}

RefPtr<ScaleTo> ScaleTo::create(double duration, float scaleX, float scaleY) {
    return adoptRef(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) {
        target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
    }
}

RefPtr<Action> ScaleTo::clone() const {
    return tagged(create(getDuration(), endX_, endY_));
}

RefPtr<RotateTo> RotateTo::create(double duration, float degrees) {
    return adoptRef(new RotateTo(duration, degrees));
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // fmod keeps the sign of the difference and leaves less than a full turn, so one correction is
    // enough to reach -180..180. From 350 to 10 the difference is -340, which becomes +20.
    float turn = std::fmod(end_ - start_, 360.0f);
    if (turn > 180) {
        turn -= 360;
    } else if (turn < -180) {
        turn += 360;
    }
    turn_ = turn;
}

void RotateTo::update(float t) {
    if (target_) {
        // start_ + turn_ can be whole turns away from end_ (350 + 20 = 370, not 10), so the last
        // step sets end_ itself.
        target_->setRotation(t >= 1 ? end_ : start_ + turn_ * t);
    }
}

RefPtr<Action> RotateTo::clone() const {
    return tagged(create(getDuration(), end_));
}

RefPtr<FadeTo> FadeTo::create(double duration, uint8_t opacity) {
    return adoptRef(new FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) {
        const float value = lerp(start_, end_, t);
        // Rounds to the nearest step: halfway from 0 to 255 is 127.5, which becomes 128.
        target_->setOpacity(static_cast<uint8_t>(std::lround(value)));
    }
}

RefPtr<Action> FadeTo::clone() const {
    return tagged(create(getDuration(), end_));
}

RefPtr<FadeIn> FadeIn::create(double duration) {
    return adoptRef(new FadeIn(duration));
}

RefPtr<Action> FadeIn::clone() const {
    return tagged(create(getDuration()));
}

RefPtr<FadeOut> FadeOut::create(double duration) {
    return adoptRef(new FadeOut(duration));
}

RefPtr<Action> FadeOut::clone() const {
    return tagged(create(getDuration()));
}

RefPtr<DelayTime> DelayTime::create(double duration) {
    return adoptRef(new DelayTime(duration));
}

RefPtr<Action> DelayTime::clone() const {
    return tagged(create(getDuration()));
}

}  // namespace engine
