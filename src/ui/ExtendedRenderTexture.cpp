/*
 * Draws nodes through a private renderer at scale 1 and hands the result out as a texture. A round
 * starts with beginWithClear, which raises the drawing flag that visitNode insists on, and
 * finishes with end, which reads the pixels back, converts their alpha and refills the one texture
 * made in initWithSize.
 */
#include "ui/ExtendedRenderTexture.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

namespace {

// The surface composites like premultiplied alpha (colour × alpha added over what is there);
// pictures carry straight alpha, so the colours are divided back by their alpha.
void toStraightAlpha(engine::Image& image) {
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned alpha = image.rgba[i + 3];
        // Zero alpha would divide by zero, and at 255 the division changes nothing.
        if (alpha == 0 || alpha == 255) {
            continue;
        }
        for (size_t c = 0; c < 3; ++c) {
            // Adding half the alpha rounds to nearest: 64 at alpha 128 gives 16384 / 128 = 128. A
            // stored 130 at alpha 128 would give 259, hence the cap.
            const unsigned straight = (image.rgba[i + c] * 255u + alpha / 2) / alpha;
            image.rgba[i + c] = static_cast<uint8_t>(straight > 255 ? 255 : straight);
        }
    }
}

}  // namespace

engine::RefPtr<ExtendedRenderTexture> ExtendedRenderTexture::create(int width, int height) {
    auto target = engine::adoptRef(new ExtendedRenderTexture());
    return target->initWithSize(width, height) ? target : nullptr;
}

bool ExtendedRenderTexture::initWithSize(int width, int height) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Node::init() || width < 1 || height < 1) {
        return false;
    }
    renderer_ = engine::Renderer::create(width, height, 1);
    if (!renderer_) {
        return false;
    }
    renderer_->clear({0, 0, 0, 0});
    texture_ = engine::Texture::create(renderer_->readPixels());
    if (!texture_) {
        return false;
    }
    setContentSize({static_cast<float>(width), static_cast<float>(height)});
    return true;
}

void ExtendedRenderTexture::setProjectionHalfSize(float halfWidth, float halfHeight) {
    // projection() divides by both values, so a pair with a zero or negative member is ignored and
    // the previous box stays.
    if (halfWidth > 0 && halfHeight > 0) {
        halfWidth_ = halfWidth;
        halfHeight_ = halfHeight;
    }
}

engine::Transform ExtendedRenderTexture::projection() const {
    const float centreX = static_cast<float>(renderer_->getWidthPixels()) / 2;
    const float centreY = static_cast<float>(renderer_->getHeightPixels()) / 2;
    // Scales about the centre: in a target 100 wide with a half width of 2, x = 0 lands at 25 and
    // x = 100 at 75.
    return engine::Transform::translation(centreX, centreY) *
           engine::Transform::scaling(1 / halfWidth_, 1 / halfHeight_) *
           engine::Transform::translation(-centreX, -centreY);
}

void ExtendedRenderTexture::beginWithClear(const engine::Color4B& color) {
    renderer_->clear(color);
    drawing_ = true;
}

void ExtendedRenderTexture::visitNode(engine::Node& node, const engine::Vec2& shift) {
    if (!drawing_) {
        engine::log("ExtendedRenderTexture: visit outside begin/end");
        return;
    }
    node.visit(*renderer_, projection() * engine::Transform::translation(shift.x, shift.y));
}

void ExtendedRenderTexture::end() {
    drawing_ = false;
    engine::Image picture = renderer_->readPixels();
    toStraightAlpha(picture);
    texture_->update(std::move(picture));
}
