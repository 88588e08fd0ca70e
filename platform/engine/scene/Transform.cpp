/*
 * Maps rectangles through an affine transform and inverts it, with a determinant test guarding the
 * division.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rect Transform::applyToRect(const Rect& r) const {
    // Rotation or a negative scale can make any corner the extreme, so all four are compared.
    const Vec2 corners[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                             apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Transform::isInvertible() const {
    return std::fabs(determinant()) > 1e-12f;
}

Transform Transform::inverted() const {
    if (!isInvertible()) {
        return identity();
    }
    const float inv = 1.0f / determinant();
    const float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
    // The inverse translation is the old one sent through the inverted linear part and negated:
    // scale 2 with tx 10 gives ia 0.5 and tx -5.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

}  // namespace engine
