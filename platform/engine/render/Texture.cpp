#include "engine/render/Texture.h"

#include <SDL.h>

#include "engine/base/MainThread.h"
#include "engine/render/Renderer.h"

namespace engine {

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
        upload.renderer->forget(*this);
    }
}

void Texture::update(Image image) {
    if (image.isEmpty()) {
        return;
    }
    image_ = std::move(image);
    ++version_;
}

void Texture::setAntiAliasEnabled(bool enabled) {
    antiAlias_ = enabled;
    ++version_;
}

}  // namespace engine
