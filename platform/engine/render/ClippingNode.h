#pragma once

#include "engine/scene/Node.h"

namespace engine {

// Shows its children only inside a rectangle: the stencil node's bounding box when a stencil
// is set, else its own content rectangle (both in world space; a rotated stencil clips to its
// enclosing box). The stencil itself is not drawn. Main thread.
class ClippingNode : public Node {
public:
    static RefPtr<ClippingNode> create();
    static RefPtr<ClippingNode> create(const RefPtr<Node>& stencil);

    void setStencil(const RefPtr<Node>& stencil) { stencil_ = stencil; }
    Node* getStencil() const { return stencil_.get(); }

    void beginClip(Renderer& renderer, const Transform& nodeToWorld) override;
    void endClip(Renderer& renderer) override;

protected:
    ClippingNode() = default;

private:
    RefPtr<Node> stencil_;  // positioned in this node's space
};

}  // namespace engine
