/*
 * Draws a picture stretched to a node's content size as up to nine textured quads, so that its
 * corners keep their size. The factories that take a picture return null when it is not found.
 * Setting a picture stores the frame and resets the content size to the picture's own, so a caller
 * sets its target size afterwards. Cap insets are stored as given and fitted to the current frame
 * at each draw, so they may be set before or after the picture.
 */
#include "engine/render/Scale9Sprite.h"

#include <algorithm>

#include "engine/render/DrawColor.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"

namespace engine {

RefPtr<Scale9Sprite> Scale9Sprite::create() {
    auto sprite = adoptRef(new Scale9Sprite());
    return sprite->init() ? sprite : nullptr;
}

RefPtr<Scale9Sprite> Scale9Sprite::create(const std::string& fileName) {
    auto sprite = create();
    return sprite->setPicture(fileName) ? sprite : nullptr;
}

RefPtr<Scale9Sprite> Scale9Sprite::create(const std::string& fileName, const Rect& capInsets) {
    auto sprite = create(fileName);
    if (sprite) {
        sprite->setCapInsets(capInsets);
    }
    return sprite;
}

RefPtr<Scale9Sprite> Scale9Sprite::createWithSpriteFrame(const RefPtr<SpriteFrame>& frame) {
    if (!frame) {
        return nullptr;
    }
    auto sprite = create();
    sprite->setSpriteFrame(frame);
    return sprite;
}

RefPtr<Scale9Sprite> Scale9Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance().getSpriteFrameByName(frameName));
}

bool Scale9Sprite::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Scale9Sprite::setPicture(const std::string& fileName) {
    RefPtr<SpriteFrame> frame;
    // The frame cache is asked only when no file resolves: a file that exists but yields no
    // texture ends in false, and the picture set before stays.
    if (!FileSystem::getInstance().fullPathForFilename(fileName).empty()) {
        if (auto texture = TextureCache::getInstance().addImage(fileName)) {
            frame = SpriteFrame::create(texture, Rect({}, texture->getContentSize()));
        }
    } else {
        frame = SpriteFrameCache::getInstance().getSpriteFrameByName(fileName);
    }
    if (!frame) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

void Scale9Sprite::setSpriteFrame(const RefPtr<SpriteFrame>& frame) {
    if (!frame) {
        return;
    }
    frame_ = frame;
    setContentSize(frame->getOriginalSize());
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
    capInsets_ = insets;
    // Insets without a positive width and height select the default thirds, so a zero-sized
    // rectangle undoes earlier custom insets.
    customInsets_ = insets.size.width > 0 && insets.size.height > 0;
}

// Needs a frame, which draw checks first. Custom insets are cut to the frame: on a frame 30 pixels
// wide, x = 25 with width 20 becomes x = 25 with width 5.
Rect Scale9Sprite::effectiveInsets() const {
    const Size size = frame_->getRect().size;
    if (customInsets_) {
        const float x = std::clamp(capInsets_.origin.x, 0.0f, size.width);
        const float y = std::clamp(capInsets_.origin.y, 0.0f, size.height);
        return {x, y, std::min(capInsets_.size.width, size.width - x),
                std::min(capInsets_.size.height, size.height - y)};
    }
    return {size.width / 3, size.height / 3, size.width / 3, size.height / 3};
}

void Scale9Sprite::draw(Renderer& renderer, const Transform& nodeToWorld) {
    if (!frame_) {
        return;
    }
    const Size& size = getContentSize();
    Renderer::TexturedQuad quad;
    quad.texture = frame_->getTexture().get();
    quad.nodeToWorld = nodeToWorld;
    quad.color = drawColorOf(*this);
    // A rotated frame is drawn whole, because the slicing below offsets columns and rows straight
    // from the frame rectangle, with no turn applied.
    if (!scale9_ || frame_->isRotated()) {
        quad.source = frame_->getSourceRect();
        quad.rotatedSource = frame_->isRotated();
        quad.quad = Rect({}, size);
        renderer.drawTexturedQuad(quad);
        return;
    }
    const Rect& frameRect = frame_->getRect();
    const Rect insets = effectiveInsets();
    // Source columns and rows in texture pixels (rows from the picture's top).
    const float srcX[4] = {0, insets.getMinX(), insets.getMaxX(), frameRect.size.width};
    const float srcY[4] = {0, insets.getMinY(), insets.getMaxY(), frameRect.size.height};
    // Target columns (left to right) and rows (top to bottom, node units, y up).
    float left = srcX[1];
    float right = srcX[3] - srcX[2];
    float top = srcY[1];
    float bottom = srcY[3] - srcY[2];
    // Corners that do not fit shrink in proportion, each axis by itself: with left and right of 30
    // each in a width of 40, k is 2/3, both become 20 and the middle column gets no width.
    if (left + right > size.width && left + right > 0) {
        const float k = size.width / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > size.height && top + bottom > 0) {
        const float k = size.height / (top + bottom);
        top *= k;
        bottom *= k;
    }
    // A picture 90 pixels wide with default insets, drawn at width 200, maps its column edges 0,
    // 30, 60, 90 to 0, 30, 170, 200, so only the middle column stretches.
    const float dstX[4] = {0, left, size.width - right, size.width};
    const float dstY[4] = {size.height, size.height - top, bottom, 0};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float sw = srcX[column + 1] - srcX[column];
            const float sh = srcY[row + 1] - srcY[row];
            const float dw = dstX[column + 1] - dstX[column];
            const float dh = dstY[row] - dstY[row + 1];
            // Insets that touch the frame's border, or shrunken corners, leave slices without
            // area.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
                continue;
            }
            quad.source =
                Rect(frameRect.origin.x + srcX[column], frameRect.origin.y + srcY[row], sw, sh);
            // Rows count downwards while y points up, so the slice's lower edge, dstY[row + 1], is
            // the quad's origin.
            quad.quad = Rect(dstX[column], dstY[row + 1], dw, dh);
            renderer.drawTexturedQuad(quad);
        }
    }
}

}  // namespace engine
