#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Geometry.h"

namespace engine {

// The actions that change one property of their target over a duration (seconds). Each reads
// its starting value when it starts, so a repeat or a second run starts from where the node
// is then.

class MoveTo : public ActionInterval {
public:
    static RefPtr<MoveTo> create(double duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

protected:
    MoveTo(double duration, const Vec2& position) : ActionInterval(duration), end_(position) {}

    Vec2 start_;
    Vec2 end_;
};

// A MoveTo whose end is `delta` away from where the node is when it starts.
class MoveBy : public MoveTo {
public:
    static RefPtr<MoveBy> create(double duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    RefPtr<Action> clone() const override;

private:
    MoveBy(double duration, const Vec2& delta) : MoveTo(duration, {}), delta_(delta) {}

    Vec2 delta_;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(double duration, float scale);
    static RefPtr<ScaleTo> create(double duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

protected:
    ScaleTo(double duration, float scaleX, float scaleY)
        : ActionInterval(duration), endX_(scaleX), endY_(scaleY) {}

private:
    float startX_ = 1;
    float startY_ = 1;
    float endX_;
    float endY_;
};

// Turns to an angle (degrees, clockwise) the short way round: from 350 to 10 it turns +20.
// The node ends at exactly the given angle.
class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

protected:
    RotateTo(double duration, float degrees) : ActionInterval(duration), end_(degrees) {}

private:
    float start_ = 0;
    float turn_ = 0;
    float end_;
};

class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(double duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override;

protected:
    FadeTo(double duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}

private:
    uint8_t start_ = 255;
    uint8_t end_;
};

// FadeTo 255.
class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(double duration);
    RefPtr<Action> clone() const override;

private:
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
};

// FadeTo 0.
class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(double duration);
    RefPtr<Action> clone() const override;

private:
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
};

// Waits; a pause inside a sequence.
class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(double duration);
    void update(float) override {}
    RefPtr<Action> clone() const override;

private:
    explicit DelayTime(double duration) : ActionInterval(duration) {}
};

}  // namespace engine
