#pragma once

#include "engine/scene/Color.h"
#include "engine/scene/Node.h"

namespace engine {

// A filled rectangle of its content size (by default the visible size). The colour's alpha
// becomes the node's opacity, so fades act on it. Main thread.
class LayerColor : public Node {
public:
    static RefPtr<LayerColor> create();
    static RefPtr<LayerColor> create(const Color4B& color);
    static RefPtr<LayerColor> create(const Color4B& color, float width, float height);

    bool init() override;
    void draw(Renderer& renderer, const Transform& nodeToWorld) override;

protected:
    LayerColor() = default;
};

}  // namespace engine
