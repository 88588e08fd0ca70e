#pragma once

#include "engine/scene/Color.h"
#include "engine/scene/Node.h"

namespace engine {

// A rectangle shaded from a start colour to an end colour along a direction (by default
// (0, -1): start at the top, end at the bottom). Each colour keeps its own alpha, further
// multiplied by the node's opacity. Main thread.
class LayerGradient : public Node {
public:
    static RefPtr<LayerGradient> create();
    static RefPtr<LayerGradient> create(const Color4B& start, const Color4B& end);
    static RefPtr<LayerGradient> create(const Color4B& start, const Color4B& end,
                                        const Vec2& direction);

    bool init() override;
    void setStartColor(const Color4B& color) { start_ = color; }
    void setEndColor(const Color4B& color) { end_ = color; }
    const Color4B& getStartColor() const { return start_; }
    const Color4B& getEndColor() const { return end_; }
    // Any non-zero vector; a zero vector keeps the previous one.
    void setVector(const Vec2& direction);
    const Vec2& getVector() const { return direction_; }
    // The colour at a point of the content rectangle (node units), before node opacity.
    Color4B colorAt(const Vec2& point) const;

    void draw(Renderer& renderer, const Transform& nodeToWorld) override;

protected:
    LayerGradient() = default;

private:
    Color4B start_;
    Color4B end_{0, 0, 0, 255};
    Vec2 direction_{0, -1};
};

}  // namespace engine
