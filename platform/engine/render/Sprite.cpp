/*
 * Draws one picture as a single textured quad, taken from either a whole texture or a sprite
 * frame. Setting one source drops the other, so draw finds at most one of them, and with neither
 * it draws nothing. Each successful change of picture also resets the content size to that of the
 * new picture, so a caller who wants it stretched sets the size afterwards. The factories that
 * take a picture return null when it is missing.
 */
#include "engine/render/Sprite.h"

#include "engine/base/MainThread.h"
#include "engine/render/DrawColor.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace engine {

RefPtr<Sprite> Sprite::create() {
    auto sprite = adoptRef(new Sprite());
    return sprite->init() ? sprite : nullptr;
}

RefPtr<Sprite> Sprite::create(const std::string& fileName) {
    return createWithTexture(TextureCache::getInstance().addImage(fileName));
}

RefPtr<Sprite> Sprite::createWithTexture(const RefPtr<Texture>& texture) {
    if (!texture) {
        return nullptr;
    }
    auto sprite = create();
    sprite->setTexture(texture);
    return sprite;
}

RefPtr<Sprite> Sprite::createWithTexture(const RefPtr<Texture>& texture, const Rect& rect) {
    if (!texture) {
        return nullptr;
    }
    auto sprite = create();
    sprite->setSpriteFrame(SpriteFrame::create(texture, rect));
    return sprite;
}

RefPtr<Sprite> Sprite::createWithSpriteFrame(const RefPtr<SpriteFrame>& frame) {
    if (!frame) {
        return nullptr;
    }
    auto sprite = create();
    sprite->setSpriteFrame(frame);
    return sprite;
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(frameName));
}

bool Sprite::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Null is accepted here and clears the picture, leaving an empty content size, whereas the frame
// setter ignores null and keeps what it had.
void Sprite::setTexture(const RefPtr<Texture>& texture) {
    texture_ = texture;
    frame_ = nullptr;
    setContentSize(texture ? texture->getContentSize() : Size());
}

bool Sprite::setTexture(const std::string& fileName) {
    // Loaded before anything changes, so that a failed load leaves the current picture and size in
    // place.
    RefPtr<Texture> texture = TextureCache::getInstance().addImage(fileName);
    if (!texture) {
        return false;
    }
    setTexture(texture);
    return true;
}

// Wraps the part of the current texture in a new frame, so the sprite becomes frame-based and its
// size follows the frame. Without a texture the call does nothing.
void Sprite::setTextureRect(const Rect& rect) {
    RefPtr<Texture> texture = getTexture();
    if (texture) {
        setSpriteFrame(SpriteFrame::create(texture, rect));
    }
}

void Sprite::setSpriteFrame(const RefPtr<SpriteFrame>& frame) {
    if (!frame) {
        return;
    }
    frame_ = frame;
    texture_ = nullptr;
    setContentSize(frame->getOriginalSize());
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    auto frame = SpriteFrameCache::getInstance().getSpriteFrameByName(frameName);
    if (!frame) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

void Sprite::setAnimationFrame(Ref& frame) {
    // Objects of another type are ignored and the sprite keeps its picture.
    if (auto* spriteFrame = dynamic_cast<SpriteFrame*>(&frame)) {
        setSpriteFrame(RefPtr<SpriteFrame>(spriteFrame));
    }
}

void Sprite::draw(Renderer& renderer, const Transform& nodeToWorld) {
    Renderer::TexturedQuad quad;
    quad.nodeToWorld = nodeToWorld;
    quad.color = drawColorOf(*this);
    quad.flipX = flipX_;
    quad.flipY = flipY_;
    quad.blend = blend_;
    if (frame_) {
        const Rect& rect = frame_->getRect();
        const Size& original = frame_->getOriginalSize();
        const Size& size = getContentSize();
        // The trimmed picture sits at its offset from the untrimmed centre; the whole frame
        // stretches to the content size.
        const float sx = original.width > 0 ? size.width / original.width : 1;
        const float sy = original.height > 0 ? size.height / original.height : 1;
        // For an original of 100 × 100 trimmed to 60 × 40 with offset (10, -5), x is 20 + 10 = 30
        // and y is 30 - 5 = 25. At a content size of 200 × 100, sx is 2 and sy is 1, which gives a
        // quad at (60, 25) of 120 × 40.
        const float x = (original.width - rect.size.width) / 2 + frame_->getOffset().x;
        const float y = (original.height - rect.size.height) / 2 + frame_->getOffset().y;
        quad.texture = frame_->getTexture().get();
        quad.source = frame_->getSourceRect();
        quad.rotatedSource = frame_->isRotated();
        quad.quad = Rect(x * sx, y * sy, rect.size.width * sx, rect.size.height * sy);
    } else if (texture_) {
        quad.texture = texture_.get();
        quad.source = Rect({}, texture_->getContentSize());
        quad.quad = Rect({}, getContentSize());
    } else {
        return;
    }
    renderer.drawTexturedQuad(quad);
}

}  // namespace engine
