#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Node.h"

namespace engine {

// Draws nodes into a picture of its own: begin (or beginWithClear), visit nodes positioned in
// the render texture's space (origin at its bottom-left, design units), end. The result shows
// through `getSprite()` (a child of this node) and can be saved or read back. Main thread.
//
// The picture has the device's pixel density (design scale pixels per unit).
class RenderTexture : public Node {
public:
    // Null for a size that is not positive.
    static RefPtr<RenderTexture> create(float width, float height);

    void begin();
    void beginWithClear(const Color4B& color);
    // Draws `node` and its subtree now (between begin and end).
    void visitNode(Node& node);
    // Ends drawing; the sprite shows the new picture.
    void end();
    void clear(const Color4B& color);

    Sprite* getSprite() const { return sprite_.get(); }
    const RefPtr<Texture>& getTexture() const { return texture_; }
    // The picture drawn so far (after end).
    Image newImage() const;
    // Saves the picture (PNG or JPEG by `format`) and calls `done(success, path)` on the main
    // thread in a later task.
    void saveToFile(const std::string& path, ImageFormat format, bool keepAlpha = true,
                    std::function<void(bool, const std::string&)> done = nullptr);

protected:
    RenderTexture() = default;

private:
    bool initWithSize(float width, float height);

    std::unique_ptr<Renderer> renderer_;
    RefPtr<Texture> texture_;
    RefPtr<Sprite> sprite_;
    bool drawing_ = false;
};

}  // namespace engine
