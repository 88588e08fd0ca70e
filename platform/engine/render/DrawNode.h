#pragma once

#include <vector>

#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Color.h"
#include "engine/scene/Node.h"

namespace engine {

// Shapes drawn in the node's own space: each call adds triangles that stay until `clear`.
// Widths and radii are in node units; colours carry their own alpha (times node opacity).
// Main thread.
class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();

    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A line of the current line width.
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A thick line with round ends: `radius` is half its width.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // Outline of the rectangle between two opposite corners.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // A convex polygon (fan-filled) with an outline of `borderWidth` (none when 0).
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color);
    // `angle` in radians turns the start of the outline; `segments` at least 3.
    void drawCircle(const Vec2& centre, float radius, float angle, unsigned segments,
                    bool drawLineToCenter, const Color4F& color);
    void drawSolidCircle(const Vec2& centre, float radius, float angle, unsigned segments,
                         const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                        unsigned segments, const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                         const Vec2& destination, unsigned segments, const Color4F& color);
    void clear();

    void setLineWidth(float width) { lineWidth_ = width > 0 ? width : lineWidth_; }
    float getLineWidth() const { return lineWidth_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    bool isEmpty() const { return vertices_.empty(); }
    // The triangles drawn so far, three corners each, in node space and drawing order.
    const std::vector<Vertex>& getVertices() const { return vertices_; }

    void draw(Renderer& renderer, const Transform& nodeToWorld) override;

protected:
    DrawNode() = default;

private:
    void addTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4B& color);
    void addPolyline(const std::vector<Vec2>& points, bool closed, float width,
                     const Color4F& color);
    std::vector<Vec2> circlePoints(const Vec2& centre, float radius, float angle,
                                   unsigned segments) const;

    std::vector<Vertex> vertices_;  // node space
    float lineWidth_ = 2;
    BlendFunc blend_ = BlendFunc::AlphaBlend;
};

}  // namespace engine
