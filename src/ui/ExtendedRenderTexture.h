#pragma once

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

// An off-screen target of exactly width × height pixels, one pixel per design unit whatever
// the screen's density: a node drawn into it comes out at its own size, so that a sprite of
// the result (one unit per texture pixel) shows it as large as the node. The texture holds
// straight alpha like every other picture. Main thread.
//
// Use: beginWithClear, visitNode for each node (placed in the target's space, origin at its
// bottom-left), end; then getTexture.
class ExtendedRenderTexture : public engine::Node {
public:
    // Null for a size below one pixel.
    static engine::RefPtr<ExtendedRenderTexture> create(int width, int height);

    // The drawing box: 1 and 1 cover the target exactly; larger values take in more of the
    // target's space around its centre (everything drawn shrinks by these factors).
    void setProjectionHalfSize(float halfWidth, float halfHeight);

    void beginWithClear(const engine::Color4B& color);
    // Draws `node` and its subtree now (between beginWithClear and end), moved by `shift`
    // from its position.
    void visitNode(engine::Node& node, const engine::Vec2& shift = {});
    // Ends drawing; the texture holds the new picture.
    void end();
    const engine::RefPtr<engine::Texture>& getTexture() const { return texture_; }

protected:
    ExtendedRenderTexture() = default;

private:
    bool initWithSize(int width, int height);
    engine::Transform projection() const;

    std::unique_ptr<engine::Renderer> renderer_;
    engine::RefPtr<engine::Texture> texture_;
    float halfWidth_ = 1;
    float halfHeight_ = 1;
    bool drawing_ = false;
};
