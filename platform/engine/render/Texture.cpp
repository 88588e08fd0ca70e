/*
 * Owns a picture's pixels and a version number that tells stale renderer uploads from current
 * ones, and frees those uploads when the last reference goes.
 */
#include "engine/render/Texture.h"

#include <SDL.h>

#include <atomic>

#include "engine/base/MainThread.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

uint64_t nextSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

}  // namespace

Texture::Texture(Image image) : image_(std::move(image)), serial_(nextSerial()) {}

RefPtr<Texture> Texture::create(Image image) {
    if (image.isEmpty()) {
        return nullptr;
    }
    return adoptRef(new Texture(std::move(image)));
}

Texture::~Texture() {
    ENGINE_ASSERT_MAIN_THREAD();
    for (const Upload& upload : uploads_) {
        SDL_DestroyTexture(upload.texture);
        // The renderer is told as well, so that it keeps nothing tied to this texture.
        upload.renderer->forget(*this);
    }
}

void Texture::update(Image image) {
    if (image.isEmpty()) {
        return;
    }
    image_ = std::move(image);
    // An upload recorded at version 1 no longer matches version 2.
    ++version_;
}

void Texture::setAntiAliasEnabled(bool enabled) {
    antiAlias_ = enabled;
    ++version_;
}

}  // namespace engine
