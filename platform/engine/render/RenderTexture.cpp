/*
 * Draws nodes into an off-screen renderer of its own and copies the result into a texture that a
 * child sprite shows. Between `begin` and `end` each `visitNode` paints straight onto the
 * renderer's surface; the texture changes only when `end` or `clear` reads the pixels back.
 * `saveToFile` and `newImage` read the texture, so they see the picture as of that last copy.
 */
#include "engine/render/RenderTexture.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace engine {

RefPtr<RenderTexture> RenderTexture::create(float width, float height) {
    auto texture = adoptRef(new RenderTexture());
    return texture->initWithSize(width, height) ? texture : nullptr;
}

bool RenderTexture::initWithSize(float width, float height) {
    if (!Node::init() || !(width > 0) || !(height > 0)) {
        return false;
    }
    const float scale = Director::getInstance().getDesignScale();
    // At a design scale of 2, 100 units become 200 pixels and the sprite is scaled by 0.5 below.
    // At least one pixel is kept, as `Renderer::create` refuses an empty surface.
    renderer_ = Renderer::create(std::max(1, static_cast<int>(std::lround(width * scale))),
                                 std::max(1, static_cast<int>(std::lround(height * scale))), scale);
    if (!renderer_) {
        return false;
    }
    renderer_->clear({0, 0, 0, 0});
    texture_ = Texture::create(renderer_->readPixels());
    sprite_ = Sprite::createWithTexture(texture_);
    if (!texture_ || !sprite_) {
        return false;
    }
    setContentSize({width, height});
    // The picture has device pixels; the sprite shows it at the design size.
    sprite_->setScale(1 / scale);
    sprite_->setAnchorPoint({0, 0});
    addChild(sprite_);
    return true;
}

void RenderTexture::begin() {
    // Nothing is cleared, so new drawing adds to what is already there.
    drawing_ = true;
}

void RenderTexture::beginWithClear(const Color4B& color) {
    renderer_->clear(color);
    drawing_ = true;
}

void RenderTexture::visitNode(Node& node) {
    if (!drawing_) {
        log("RenderTexture: visit outside begin/end");
        return;
    }
    // The node's parent transform is left out: its position is in this texture's space.
    node.visit(*renderer_, Transform::identity());
}

void RenderTexture::end() {
    drawing_ = false;
    texture_->update(renderer_->readPixels());
}

void RenderTexture::clear(const Color4B& color) {
    renderer_->clear(color);
    texture_->update(renderer_->readPixels());
}

Image RenderTexture::newImage() const {
    return texture_->getImage();
}

void RenderTexture::saveToFile(const std::string& path, ImageFormat format, bool keepAlpha,
                               std::function<void(bool, const std::string&)> done) {
    // The file is written before this returns; only the callback is put off.
    const bool saved = ImageCodec::save(texture_->getImage(), path, format, keepAlpha);
    if (done) {
        runOnMainThread([done = std::move(done), saved, path] { done(saved, path); });
    }
}

}  // namespace engine
