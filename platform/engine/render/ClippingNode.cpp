/*
 * Brackets the drawing of a node's children with a clip rectangle: `beginClip` pushes it on the
 * renderer and `endClip` pops it, so the two must run as a pair around the children.
 */
#include "engine/render/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

RefPtr<ClippingNode> ClippingNode::create() {
    auto node = adoptRef(new ClippingNode());
    if (!node->init()) {
        return nullptr;
    }
    node->setClippingEnabled(true);
    return node;
}

RefPtr<ClippingNode> ClippingNode::create(const RefPtr<Node>& stencil) {
    auto node = create();
    if (node) {
        node->setStencil(stencil);
    }
    return node;
}

void ClippingNode::beginClip(Renderer& renderer, const Transform& nodeToWorld) {
    const Rect area = stencil_ ? stencil_->getBoundingBox() : Rect({}, getContentSize());
    renderer.pushClip(nodeToWorld.applyToRect(area));
}

void ClippingNode::endClip(Renderer& renderer) {
    renderer.popClip();
}

}  // namespace engine
