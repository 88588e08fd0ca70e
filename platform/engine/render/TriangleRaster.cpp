#include "engine/render/TriangleRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// Fills or blends the columns [left, right) of row `y`.
void drawSpan(const Surface& target, int64_t y, int64_t left, int64_t right, uint32_t colour,
              bool copy) {
    if (left >= right) {
        return;
    }
    uint32_t* row = target.row(static_cast<int>(y)) + left;
    const int count = static_cast<int>(right - left);
    if (copy) {
        std::fill_n(row, count, colour);
    } else {
        blendSpan(row, count, colour);
    }
}

uint32_t packed(const Color4B& color) {
    return (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) |
           color.b;
}

// The pixels [x0, x1) × [y0, y1) that corners from minX to maxX and minY to maxY (half pixels)
// span, inside the clip and the target; empty when none.
struct Span {
    int64_t x0;
    int64_t y0;
    int64_t x1;
    int64_t y1;
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
};

Span pixelsSpanned(const FixedPoint* p, size_t count, const Surface& target,
                   const PixelRect& clip) {
    int64_t minX = p[0].x;
    int64_t minY = p[0].y;
    int64_t maxX = p[0].x;
    int64_t maxY = p[0].y;
    for (size_t i = 1; i < count; ++i) {
        minX = std::min(minX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxX = std::max(maxX, p[i].x);
        maxY = std::max(maxY, p[i].y);
    }
    const PixelRect inside = clip.intersect({0, 0, target.width, target.height});
    return {std::max<int64_t>(minX / 2, inside.x), std::max<int64_t>(minY / 2, inside.y),
            std::min<int64_t>(minX / 2 + (maxX - minX) / 2, inside.x + inside.w),
            std::min<int64_t>(minY / 2 + (maxY - minY) / 2, inside.y + inside.h)};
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
    const Span span = pixelsSpanned(p, 3, target, clip);
    if (span.isEmpty()) {
        return;
    }
    Edge edges[3] = {Edge(p[1], p[2], clockwise, span.x0, span.y0),
                     Edge(p[2], p[0], clockwise, span.x0, span.y0),
                     Edge(p[0], p[1], clockwise, span.x0, span.y0)};
    const uint32_t colour = packed(color);
    const bool copy = !blend || color.a == 255;
    for (int64_t y = span.y0; y < span.y1; ++y) {
        // Columns [left, right) of this row, counted from x0, lie inside all three edges.
        int64_t left = 0;
        int64_t right = span.x1 - span.x0;
        for (Edge& edge : edges) {
            edge.bound(left, right);
            edge.nextRow();
        }
        drawSpan(target, y, span.x0 + left, span.x0 + right, colour, copy);
    }
}

bool fillFan(const Surface& target, const PixelRect& clip, const Vec2* corners, size_t count,
             const Color4B& color, bool blend) {
    if (count < 3) {
        return false;
    }
    std::vector<FixedPoint> p(count);
    for (size_t i = 0; i < count; ++i) {
        p[i] = toFixed(corners[i]);
    }
    // Every triangle of the fan turns the way of the first, none flat, and the fan sweeps less
    // than half a turn: its triangles follow each other round the first corner without
    // overlapping, and make a simple polygon.
    const int64_t first = cross(p[0], p[1], p[2].x, p[2].y);
    if (first == 0) {
        return false;
    }
    const bool clockwise = first > 0;
    auto turnsOneWay = [clockwise](int64_t turn) { return turn != 0 && (turn > 0) == clockwise; };
    for (size_t i = 1; i + 1 < count; ++i) {
        if (!turnsOneWay(cross(p[0], p[i], p[i + 1].x, p[i + 1].y))) {
            return false;
        }
    }
    if (!turnsOneWay(cross(p[0], p[1], p[count - 1].x, p[count - 1].y))) {
        return false;
    }
    if (blend && color.a == 0) {
        return true;
    }
    const Span span = pixelsSpanned(p.data(), count, target, clip);
    if (span.isEmpty()) {
        return true;
    }
    // The polygon's edges that cross rows, each with the rows [from, to) whose centres it
    // spans, in the order they start; a row's spans lie between the edges crossing it, each
    // from one that bounds on the left (the inside to its right) to the next on the right.
    struct Side {
        int64_t from;
        int64_t to;
        FixedPoint a;
        FixedPoint b;
        bool left;  // as in a triangle: perColumn = sign · 2 · (a.y − b.y) > 0
    };
    std::vector<Side> sides;
    for (size_t i = 0; i < count; ++i) {
        const FixedPoint& a = p[i];
        const FixedPoint& b = p[(i + 1) % count];
        if (a.y != b.y) {  // a flat edge bounds no row within the polygon's rows
            sides.push_back(
                {std::min(a.y, b.y) / 2, std::max(a.y, b.y) / 2, a, b, (a.y > b.y) == clockwise});
        }
    }
    std::sort(sides.begin(), sides.end(),
              [](const Side& s, const Side& t) { return s.from < t.from; });
    struct Crossing {
        double x;        // where the edge crosses the row's centre line, in half pixels
        int64_t column;  // the first column inside (left) or past the inside (right)
        bool left;
    };
    std::vector<std::pair<Edge, const Side*>> active;
    std::vector<int64_t> activeEnds;
    std::vector<Crossing> crossings;
    size_t next = 0;
    const uint32_t colour = packed(color);
    const bool copy = !blend || color.a == 255;
    const int64_t width = span.x1 - span.x0;
    for (int64_t y = span.y0; y < span.y1; ++y) {
        for (size_t k = 0; k < active.size();) {
            if (activeEnds[k] <= y) {
                active.erase(active.begin() + static_cast<long>(k));
                activeEnds.erase(activeEnds.begin() + static_cast<long>(k));
            } else {
                ++k;
            }
        }
        for (; next < sides.size() && sides[next].from <= y; ++next) {
            if (sides[next].to > y) {
                active.emplace_back(Edge(sides[next].a, sides[next].b, clockwise, span.x0, y),
                                    &sides[next]);
                activeEnds.push_back(sides[next].to);
            }
        }
        crossings.clear();
        const double centre = static_cast<double>(2 * y + 1);
        for (auto& [edge, side] : active) {
            int64_t from = 0;
            int64_t to = width;
            edge.bound(from, to);
            const FixedPoint& a = side->a;
            const FixedPoint& b = side->b;
            // Edges of a simple polygon meet only at corners, on whole rows, never on a centre
            // line: their order along it is their order at these points.
            const double x = static_cast<double>(a.x) + static_cast<double>(b.x - a.x) *
                                                            (centre - static_cast<double>(a.y)) /
                                                            static_cast<double>(b.y - a.y);
            crossings.push_back({x, side->left ? from : to, side->left});
            edge.nextRow();
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& c, const Crossing& d) { return c.x < d.x; });
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            drawSpan(target, y, span.x0 + crossings[k].column, span.x0 + crossings[k + 1].column,
                     colour, copy);
        }
    }
    return true;
}

}  // namespace engine::raster
