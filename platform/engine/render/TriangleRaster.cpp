#include "engine/render/TriangleRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace engine::raster {

namespace {

// Corners in fixed point of half pixels, so that pixel centres (x + ½) are whole numbers.
struct FixedPoint {
    int64_t x;
    int64_t y;
};

FixedPoint toFixed(const Vec2& p) {
    // Cut toward zero to whole pixels; far-off corners are held where the sums cannot overflow.
    auto whole = [](float v) { return static_cast<int64_t>(std::clamp(v, -1e8f, 1e8f)); };
    return {whole(p.x) * 2, whole(p.y) * 2};
}

// (b − a) × (c − a): positive when c lies to the right of a→b (y down).
int64_t cross(const FixedPoint& a, const FixedPoint& b, int64_t cx, int64_t cy) {
    return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A top edge (flat, the triangle below it) or a left edge: pixel centres on it are drawn.
bool isTopLeft(FixedPoint a, FixedPoint b, bool clockwise) {
    if (clockwise) {
        std::swap(a, b);
    }
    return (a.y == b.y && a.x < b.x) || a.y < b.y;
}

// One edge as a bound on the pixel columns of each row, followed from row to row without a
// division: column x0 + i of the current row is inside when i·perColumn + m reaches 0, where
// m (the edge's value at column x0, less the least value inside: 0 on a top or left edge,
// else 1, so that a centre on such an edge is outside) grows by `perRow` a row. For
// perColumn ≠ 0, m is kept as q·|perColumn| + r with 0 ≤ r < |perColumn|.
class Edge {
public:
    Edge(const FixedPoint& from, const FixedPoint& to, bool clockwise, int64_t x0, int64_t y0) {
        const int64_t sign = clockwise ? 1 : -1;
        const int64_t least = isTopLeft(from, to, clockwise) ? 0 : 1;
        perColumn_ = sign * 2 * (from.y - to.y);
        perRow_ = sign * 2 * (to.x - from.x);
        const int64_t m = sign * cross(from, to, 2 * x0 + 1, 2 * y0 + 1) - least;
        step_ = perColumn_ < 0 ? -perColumn_ : perColumn_;
        if (step_ == 0) {
            q_ = m;
            return;
        }
        q_ = floorDiv(m, step_);
        r_ = m - q_ * step_;
        rowQ_ = floorDiv(perRow_, step_);
        rowR_ = perRow_ - rowQ_ * step_;
    }
    // Narrows [left, right) (columns from x0) to this edge's inside on the current row.
    void bound(int64_t& left, int64_t& right) const {
        if (perColumn_ > 0) {
            left = std::max(left, -q_);  // i ≥ ⌈−m / perColumn⌉
        } else if (perColumn_ < 0) {
            right = std::min(right, q_ + 1);  // i ≤ ⌊m / −perColumn⌋
        } else if (q_ < 0) {
            right = left;  // flat edge, the row outside
        }
    }
    void nextRow() {
        if (step_ == 0) {
            q_ += perRow_;
            return;
        }
        q_ += rowQ_;
        r_ += rowR_;
        if (r_ >= step_) {
            r_ -= step_;
            ++q_;
        }
    }

private:
    int64_t perColumn_ = 0;
    int64_t perRow_ = 0;
    int64_t step_ = 0;
    int64_t q_ = 0;  // m itself for a flat edge
    int64_t r_ = 0;
    int64_t rowQ_ = 0;
    int64_t rowR_ = 0;
};

// `count` pixels of `row` with `colour` (0xAARRGGBB) over them as the software renderer
// blends a one-colour triangle; a byte at a time in 16-bit arithmetic, which the compiler
// makes wide.
void blendSpan(uint32_t* row, int count, uint32_t colour) {
    const uint32_t a = colour >> 24;
    auto part = [a](uint32_t channel) { return (channel * a) >> 8; };
    const uint32_t constant = (part(255) << 24) | (part((colour >> 16) & 0xFF) << 16) |
                              (part((colour >> 8) & 0xFF) << 8) | part(colour & 0xFF);
    uint8_t add[4];
    std::memcpy(add, &constant, 4);
    const auto inverse = static_cast<uint16_t>(255 - a);
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k) {
            const auto kept = static_cast<uint16_t>(bytes[4 * i + k] * inverse);
            bytes[4 * i + k] = static_cast<uint8_t>(add[k] + (kept >> 8));
        }
    }
}

}  // namespace

void fillTriangle(const Surface& target, const PixelRect& clip, const Vec2 corners[3],
                  const Color4B& color, bool blend) {
    if (blend && color.a == 0) {
        return;
    }
    const FixedPoint p[3] = {toFixed(corners[0]), toFixed(corners[1]), toFixed(corners[2])};
    const int64_t area = cross(p[0], p[1], p[2].x, p[2].y);
    if (area == 0) {
        return;
    }
    const bool clockwise = area > 0;
    // The pixels the corners span, [x0, x1) × [y0, y1), inside the clip and the target.
    const int64_t minX = std::min({p[0].x, p[1].x, p[2].x});
    const int64_t minY = std::min({p[0].y, p[1].y, p[2].y});
    const int64_t maxX = std::max({p[0].x, p[1].x, p[2].x});
    const int64_t maxY = std::max({p[0].y, p[1].y, p[2].y});
    const PixelRect inside = clip.intersect({0, 0, target.width, target.height});
    const int64_t x0 = std::max<int64_t>(minX / 2, inside.x);
    const int64_t y0 = std::max<int64_t>(minY / 2, inside.y);
    const int64_t x1 = std::min<int64_t>(minX / 2 + (maxX - minX) / 2, inside.x + inside.w);
    const int64_t y1 = std::min<int64_t>(minY / 2 + (maxY - minY) / 2, inside.y + inside.h);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    Edge edges[3] = {Edge(p[1], p[2], clockwise, x0, y0), Edge(p[2], p[0], clockwise, x0, y0),
                     Edge(p[0], p[1], clockwise, x0, y0)};
    const uint32_t colour =
        (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
    const bool copy = !blend || color.a == 255;
    for (int64_t y = y0; y < y1; ++y) {
        // Columns [left, right) of this row, counted from x0, lie inside all three edges.
        int64_t left = 0;
        int64_t right = x1 - x0;
        for (Edge& edge : edges) {
            edge.bound(left, right);
            edge.nextRow();
        }
        if (left >= right) {
            continue;
        }
        uint32_t* row = target.row(static_cast<int>(y)) + x0 + left;
        const int count = static_cast<int>(right - left);
        if (copy) {
            std::fill_n(row, count, colour);
        } else {
            blendSpan(row, count, colour);
        }
    }
}

}  // namespace engine::raster
