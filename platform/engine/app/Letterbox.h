#pragma once

#include "engine/scene/Geometry.h"

namespace engine {

// Where a frame of fixed pixel size lies in a window's drawable of another size: scaled to fit
// with its aspect ratio kept and centred, bars on the other two sides. The same transform
// places the picture and maps a pointer back to frame pixels, so taps land where they show.
class Letterbox {
public:
    // `frame` and `drawable` in pixels; a zero-sized one gives an empty picture.
    Letterbox(Size frame, Size drawable);

    // The picture's rectangle in drawable pixels (origin top-left), whole pixels.
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A drawable point (origin top-left, y down) in frame pixels (origin top-left, y down);
    // points on the bars map outside the frame.
    Vec2 toFrame(const Vec2& drawablePoint) const;
    // Whether a drawable point lies on the picture (not on a bar).
    bool contains(const Vec2& drawablePoint) const;
    // The nearest point of the frame to a frame point (a finger dragged onto a bar).
    Vec2 clampToFrame(const Vec2& framePoint) const;

private:
    Size frame_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
