/*
 * Builds frames over a texture and turns a frame's rectangle into the area it covers in the sheet.
 */
#include "engine/render/SpriteFrame.h"

namespace engine {

RefPtr<SpriteFrame> SpriteFrame::create(const RefPtr<Texture>& texture, const Rect& rect) {
    return create(texture, rect, false, {}, rect.size);
}

RefPtr<SpriteFrame> SpriteFrame::create(const RefPtr<Texture>& texture, const Rect& rect,
                                        bool rotated, const Vec2& offset,
                                        const Size& originalSize) {
    if (!texture) {
        return nullptr;
    }
    return adoptRef(new SpriteFrame(texture, rect, rotated, offset, originalSize));
}

Rect SpriteFrame::getSourceRect() const {
    if (!rotated_) {
        return rect_;
    }
    // Only the sides swap and the origin stays: a rotated 30x50 frame at (10, 20) covers 50x30
    // from (10, 20).
    return {rect_.origin, Size(rect_.size.height, rect_.size.width)};
}

}  // namespace engine
