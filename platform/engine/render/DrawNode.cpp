/*
 * Turns shapes into coloured triangles in the node's own space and keeps them until `clear`.
 * Filled shapes go through `drawSolidPoly` and outlines through `addPolyline`, which itself builds
 * a filled quad for each piece, so all geometry ends in `addTriangle`. `draw` then moves the
 * stored vertices into world space and gives them to the renderer in the order the shapes were
 * added, so later shapes lie on top.
 */
#include "engine/render/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawColor.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.2831853f;

// One segment per unit of radius, held to 12..64: a dot of radius 5 gets 12 segments, 30 gets 30
// and 200 gets 64. `drawDot` calls this only for a positive radius, which a cast to unsigned
// needs.
unsigned roundSegments(float radius) {
    return std::clamp(static_cast<unsigned>(radius), 12u, 64u);
}
}  // namespace

RefPtr<DrawNode> DrawNode::create() {
    auto node = adoptRef(new DrawNode());
    return node->init() ? node : nullptr;
}

void DrawNode::addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4B& color) {
    vertices_.push_back({a, color});
    vertices_.push_back({b, color});
    vertices_.push_back({c, color});
}

std::vector<Vec2> DrawNode::circlePoints(const Vec2& centre, float radius, float angle,
                                         unsigned segments) const {
    // Three is the least that encloses an area, and it also lets `drawCircle` read `points[0]`
    // without a check. The points stop one step short of a full turn, as the callers close the
    // shape themselves.
    segments = std::max(segments, 3u);
    std::vector<Vec2> points;
    points.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
        const float a = angle + kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
    return points;
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color) {
    if (points.size() < 3) {
        return;
    }
    const Color4B c(color);
    // A fan around the first point: five points give the triangles (0,1,2), (0,2,3) and (0,3,4).
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        addTriangle(points[0], points[i], points[i + 1], c);
    }
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    const Vec2 along = to - from;
    const float length = along.length();
    // A zero length would divide by zero here; the segment then shows as its two dots in one
    // place.
    if (length > 0) {
        const Vec2 normal = Vec2(-along.y, along.x) * (radius / length);
        drawSolidPoly({from + normal, from - normal, to - normal, to + normal}, color);
    }
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void DrawNode::addPolyline(const std::vector<Vec2>& points, bool closed, float width,
                           const Color4F& color) {
    // A closed outline of four points has four pieces, an open one three. For an empty open list
    // the subtraction wraps round, but the loop tests the size before it uses `count`.
    const size_t count = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; points.size() >= 2 && i < count; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        const Vec2 along = b - a;
        const float length = along.length();
        if (length <= 0) {
            continue;
        }
        // Each piece runs half a width past its ends so that corners close.
        const Vec2 forward = along * (width / 2 / length);
        const Vec2 normal(-forward.y, forward.x);
        // From (0,0) to (10,0) with width 2, `forward` is (1,0) and `normal` (0,1), so the quad
        // spans (-1,-1) to (11,1).
        drawSolidPoly({a - forward + normal, a - forward - normal, b + forward - normal,
                       b + forward + normal},
                      color);
    }
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    if (radius > 0) {
        drawSolidPoly(circlePoints(position, radius, 0, roundSegments(radius)), color);
    }
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    addPolyline({from, to}, false, lineWidth_, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    addPolyline({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, true,
                lineWidth_, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    drawSolidPoly({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}},
                  color);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fillColor,
                           float borderWidth, const Color4F& borderColor) {
    drawSolidPoly(points, fillColor);
    if (borderWidth > 0 && points.size() >= 2) {
        addPolyline(points, true, borderWidth, borderColor);
    }
}

void DrawNode::drawCircle(const Vec2& centre, float radius, float angle, unsigned segments,
                          bool drawLineToCenter, const Color4F& color) {
    const auto points = circlePoints(centre, radius, angle, segments);
    addPolyline(points, true, lineWidth_, color);
    if (drawLineToCenter) {
        addPolyline({points[0], centre}, false, lineWidth_, color);
    }
}

void DrawNode::drawSolidCircle(const Vec2& centre, float radius, float angle, unsigned segments,
                               const Color4F& color) {
    drawSolidPoly(circlePoints(centre, radius, angle, segments), color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned segments, const Color4F& color) {
    segments = std::max(segments, 1u);
    std::vector<Vec2> points;
    // `<=` gives one point more than there are segments, so t reaches exactly 0 and 1 and the
    // curve meets both ends. At t = 0.5 the weights are 0.25, 0.5 and 0.25.
    for (unsigned i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float u = 1 - t;
        points.push_back(origin * (u * u) + control * (2 * u * t) + destination * (t * t));
    }
    addPolyline(points, false, lineWidth_, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned segments, const Color4F& color) {
    segments = std::max(segments, 1u);
    std::vector<Vec2> points;
    for (unsigned i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float u = 1 - t;
        points.push_back(origin * (u * u * u) + control1 * (3 * u * u * t) +
                         control2 * (3 * u * t * t) + destination * (t * t * t));
    }
    addPolyline(points, false, lineWidth_, color);
}

void DrawNode::clear() {
    vertices_.clear();
}

void DrawNode::draw(Renderer& renderer, const Transform& nodeToWorld) {
    if (vertices_.empty()) {
        return;
    }
    std::vector<Vertex> world;
    world.reserve(vertices_.size());
    std::vector<int> indices;
    indices.reserve(vertices_.size());
    // No vertex is shared, so the indices simply count up. Opacity is applied to this copy and not
    // to the stored colours, so a fade acts on shapes added earlier and can be undone.
    for (const Vertex& v : vertices_) {
        indices.push_back(static_cast<int>(world.size()));
        world.push_back({nodeToWorld.apply(v.position), withNodeOpacity(v.color, *this)});
    }
    renderer.drawTriangles(nullptr, world, indices, blend_);
}

}  // namespace engine
