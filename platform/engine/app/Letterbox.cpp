/*
 * Places a frame centred in a drawable at the largest size that keeps its aspect, and maps
 * drawable points back to frame pixels.
 */
#include "engine/app/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox::Letterbox(Size frame, Size drawable) : frame_(frame) {
    if (frame.width <= 0 || frame.height <= 0 || drawable.width <= 0 || drawable.height <= 0) {
        return;
    }
    // The tighter side decides: a 1000x2000 frame in 600x800 gets min(0.6, 0.4), so the picture is
    // 400x800 at x = 100, y = 0.
    const float scale = std::min(drawable.width / frame.width, drawable.height / frame.height);
    width_ = std::max(1, static_cast<int>(std::lround(frame.width * scale)));
    height_ = std::max(1, static_cast<int>(std::lround(frame.height * scale)));
    x_ = (static_cast<int>(drawable.width) - width_) / 2;
    y_ = (static_cast<int>(drawable.height) - height_) / 2;
}

Vec2 Letterbox::toFrame(const Vec2& drawablePoint) const {
    // Without a picture size the divisions below would be by zero.
    if (width_ == 0 || height_ == 0) {
        return {};
    }
    return {
        (drawablePoint.x - static_cast<float>(x_)) * frame_.width / static_cast<float>(width_),
        (drawablePoint.y - static_cast<float>(y_)) * frame_.height / static_cast<float>(height_)};
}

// The right and bottom edges are outside: with x 100 and width 400, 499.5 is inside and 500 is
// not.
bool Letterbox::contains(const Vec2& drawablePoint) const {
    return drawablePoint.x >= static_cast<float>(x_) &&
           drawablePoint.x < static_cast<float>(x_ + width_) &&
           drawablePoint.y >= static_cast<float>(y_) &&
           drawablePoint.y < static_cast<float>(y_ + height_);
}

Vec2 Letterbox::clampToFrame(const Vec2& framePoint) const {
    // The inner max keeps the upper bound from falling below zero, since clamp requires ordered
    // bounds.
    return {std::clamp(framePoint.x, 0.0f, std::max(0.0f, frame_.width - 1)),
            std::clamp(framePoint.y, 0.0f, std::max(0.0f, frame_.height - 1))};
}

}  // namespace engine
