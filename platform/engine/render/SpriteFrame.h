#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"

namespace engine {

// One picture inside a texture (a sheet's frame or a whole texture). Main thread; held by the
// sprite-frame cache and by sprites showing it.
//
// `rect` is in texture pixels with the picture's own (unrotated) size; a rotated frame is
// stored in the sheet turned 90° clockwise, so it covers rect.height × rect.width there.
// `originalSize` is the untrimmed picture's size and `offset` the trimmed part's centre
// relative to the untrimmed centre (y up).
class SpriteFrame : public Ref {
public:
    static RefPtr<SpriteFrame> create(const RefPtr<Texture>& texture, const Rect& rect);
    static RefPtr<SpriteFrame> create(const RefPtr<Texture>& texture, const Rect& rect,
                                      bool rotated, const Vec2& offset, const Size& originalSize);

    const RefPtr<Texture>& getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    // The frame's region in the texture as stored (swapped sides when rotated).
    Rect getSourceRect() const;

private:
    SpriteFrame(const RefPtr<Texture>& texture, const Rect& rect, bool rotated, const Vec2& offset,
                const Size& originalSize)
        : texture_(texture),
          rect_(rect),
          rotated_(rotated),
          offset_(offset),
          originalSize_(originalSize) {}

    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace engine
