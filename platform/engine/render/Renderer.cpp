#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

Renderer* g_current = nullptr;

SDL_BlendMode sdlBlend(BlendFunc blend) {
    switch (blend) {
        case BlendFunc::Additive:
            return SDL_BLENDMODE_ADD;
        case BlendFunc::Opaque:
            return SDL_BLENDMODE_NONE;
        case BlendFunc::AlphaBlend:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

SDL_Color sdlColor(const Color4B& c) {
    return {c.r, c.g, c.b, c.a};
}

constexpr float kPi = 3.14159265358979f;

// Textures are kept in the surface's own format (ARGB8888), so that drawing them is the
// software blitter's fast path; pictures arrive as RGBA bytes and are converted once here.
SDL_Texture* createTexture(SDL_Renderer* renderer, int width, int height) {
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width,
                             height);
}

void uploadImage(SDL_Texture* texture, const Image& image) {
    std::vector<uint8_t> converted(image.rgba.size());
    SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                      image.width * 4, SDL_PIXELFORMAT_ARGB8888, converted.data(), image.width * 4);
    SDL_UpdateTexture(texture, nullptr, converted.data(), image.width * 4);
}

}  // namespace

std::unique_ptr<Renderer> Renderer::create(int widthPixels, int heightPixels, float designScale) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (widthPixels <= 0 || heightPixels <= 0 || designScale <= 0) {
        logf("Renderer: bad surface %dx%d", widthPixels, heightPixels);
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // ARGB8888: the software blitters have fast paths into it (RGBA textures included).
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, widthPixels, heightPixels, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        logf("Renderer: cannot create a %dx%d surface: %s", widthPixels, heightPixels,
             SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        logf("Renderer: cannot create the software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<Renderer>(new Renderer(surface, renderer, designScale));
}

Renderer::Renderer(SDL_Surface* surface, SDL_Renderer* renderer, float designScale)
    : surface_(surface),
      renderer_(renderer),
      width_(surface->w),
      height_(surface->h),
      designScale_(designScale) {}

Renderer::~Renderer() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (g_current == this) {
        g_current = nullptr;
    }
    for (Texture* texture : uploaded_) {
        auto& uploads = texture->uploads_;
        uploads.erase(
            std::remove_if(uploads.begin(), uploads.end(),
                           [this](const Texture::Upload& u) { return u.renderer == this; }),
            uploads.end());
    }
    SDL_DestroyRenderer(renderer_);  // frees every SDL texture made on it
    SDL_FreeSurface(surface_);
}

Renderer* Renderer::current() {
    return g_current;
}

void Renderer::forget(Texture& texture) {
    uploaded_.erase(std::remove(uploaded_.begin(), uploaded_.end(), &texture), uploaded_.end());
}

SDL_Texture* Renderer::textureFor(const Texture& constTexture) {
    auto& texture = const_cast<Texture&>(constTexture);  // uploads are a cache, not state
    const Image& image = texture.image_;
    for (Texture::Upload& upload : texture.uploads_) {
        if (upload.renderer != this) {
            continue;
        }
        if (upload.version != texture.version_) {
            int w = 0;
            int h = 0;
            SDL_QueryTexture(upload.texture, nullptr, nullptr, &w, &h);
            if (w != image.width || h != image.height) {
                SDL_DestroyTexture(upload.texture);
                upload.texture = createTexture(renderer_, image.width, image.height);
                if (!upload.texture) {
                    texture.uploads_.erase(texture.uploads_.begin() +
                                           (&upload - texture.uploads_.data()));
                    forget(texture);
                    return nullptr;
                }
                SDL_SetTextureBlendMode(upload.texture, SDL_BLENDMODE_BLEND);
            }
            uploadImage(upload.texture, image);
            SDL_SetTextureScaleMode(
                upload.texture, texture.antiAlias_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            upload.version = texture.version_;
        }
        return upload.texture;
    }
    SDL_Texture* made = createTexture(renderer_, image.width, image.height);
    if (!made) {
        logf("Renderer: cannot upload a %dx%d texture: %s", image.width, image.height,
             SDL_GetError());
        return nullptr;
    }
    uploadImage(made, image);
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(made, texture.antiAlias_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    texture.uploads_.push_back({this, made, texture.version_});
    uploaded_.push_back(&texture);
    return made;
}

Vec2 Renderer::toPixels(const Vec2& world) const {
    return {world.x * designScale_, static_cast<float>(height_) - world.y * designScale_};
}

void Renderer::clear(const Color4B& color) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderClear(renderer_);
    applyClip();
}

void Renderer::renderScene(Node& root, const Color4B& background) {
    ENGINE_ASSERT_MAIN_THREAD();
    Renderer* previous = g_current;
    g_current = this;
    clips_.clear();
    clear(background);
    root.visit(*this, Transform::identity());
    SDL_RenderFlush(renderer_);
    g_current = previous;
    runCaptures();
}

void Renderer::drawTexturedQuad(const TexturedQuad& q) {
    if (!q.texture || q.quad.size.width == 0 || q.quad.size.height == 0 || q.color.a == 0) {
        return;
    }
    SDL_Texture* texture = textureFor(*q.texture);
    if (!texture) {
        return;
    }
    const float tw = static_cast<float>(q.texture->getPixelsWide());
    const float th = static_cast<float>(q.texture->getPixelsHigh());
    // Screen-space axes of the quad (pixels, y down) per node unit.
    const Vec2 ex = q.nodeToWorld.applyToVector({1, 0}) * designScale_;
    const Vec2 ey = q.nodeToWorld.applyToVector({0, 1}) * designScale_;
    const Vec2 sx(ex.x, -ex.y);
    const Vec2 sy(ey.x, -ey.y);
    const bool orthogonal = std::fabs(sx.dot(sy)) <= 1e-3f * sx.length() * sy.length();
    if (orthogonal && !q.rotatedSource) {
        const float w = sx.length() * q.quad.size.width;
        const float h = sy.length() * q.quad.size.height;
        const Vec2 centre = toPixels(q.nodeToWorld.apply({q.quad.getMidX(), q.quad.getMidY()}));
        const float angle = std::atan2(sx.y, sx.x);
        // Picture "down" must follow the node's down (-sy); else the quad is mirrored.
        const Vec2 down(-std::sin(angle), std::cos(angle));
        const bool mirrored = (-sy).dot(down) < 0;
        int flip = SDL_FLIP_NONE;
        if (q.flipX) {
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if (q.flipY != mirrored) {
            flip |= SDL_FLIP_VERTICAL;
        }
        const SDL_Rect source{static_cast<int>(std::lround(q.source.origin.x)),
                              static_cast<int>(std::lround(q.source.origin.y)),
                              static_cast<int>(std::lround(q.source.size.width)),
                              static_cast<int>(std::lround(q.source.size.height))};
        SDL_FRect target{centre.x - w / 2, centre.y - h / 2, w, h};
        if (std::fabs(angle) < 1e-4f) {
            // Unrotated: snap the edges to whole pixels, so that pieces drawn side by side
            // (nine-slice parts) meet without a seam.
            const float x0 = std::round(target.x);
            const float y0 = std::round(target.y);
            target = {x0, y0, std::round(target.x + w) - x0, std::round(target.y + h) - y0};
            // Within a pixel of the source size (text drawn at the device's density): copy
            // pixel for pixel, the renderer's fast path.
            if (std::fabs(w - static_cast<float>(source.w)) < 1) {
                target.w = static_cast<float>(source.w);
            }
            if (std::fabs(h - static_cast<float>(source.h)) < 1) {
                target.h = static_cast<float>(source.h);
            }
            if (target.w <= 0 || target.h <= 0) {
                return;
            }
        }
        SDL_SetTextureColorMod(texture, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(texture, q.color.a);
        SDL_SetTextureBlendMode(texture, sdlBlend(q.blend));
        SDL_RenderCopyExF(renderer_, texture, &source, &target, angle * 180 / kPi, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Skewed or rotated-in-sheet pictures: two textured triangles.
    float u0 = q.source.getMinX() / tw;
    float u1 = q.source.getMaxX() / tw;
    float v0 = q.source.getMinY() / th;
    float v1 = q.source.getMaxY() / th;
    // Texture coordinates of the quad's corners: bottom-left, bottom-right, top-right, top-left.
    float us[4];
    float vs[4];
    if (q.rotatedSource) {
        // Stored turned 90° clockwise: the picture's top-left is the source's top-right.
        const float cu[4] = {u0, u0, u1, u1};
        const float cv[4] = {v0, v1, v1, v0};
        std::copy(cu, cu + 4, us);
        std::copy(cv, cv + 4, vs);
    } else {
        const float cu[4] = {u0, u1, u1, u0};
        const float cv[4] = {v1, v1, v0, v0};
        std::copy(cu, cu + 4, us);
        std::copy(cv, cv + 4, vs);
    }
    if (q.flipX) {
        std::swap(us[0], us[1]);
        std::swap(us[2], us[3]);
        std::swap(vs[0], vs[1]);
        std::swap(vs[2], vs[3]);
    }
    if (q.flipY) {
        std::swap(us[0], us[3]);
        std::swap(us[1], us[2]);
        std::swap(vs[0], vs[3]);
        std::swap(vs[1], vs[2]);
    }
    const Rect& r = q.quad;
    const Vec2 corners[4] = {{r.getMinX(), r.getMinY()},
                             {r.getMaxX(), r.getMinY()},
                             {r.getMaxX(), r.getMaxY()},
                             {r.getMinX(), r.getMaxY()}};
    std::vector<Vertex> vertices;
    for (int i = 0; i < 4; ++i) {
        vertices.push_back({q.nodeToWorld.apply(corners[i]), q.color, us[i], vs[i]});
    }
    drawTriangles(q.texture, vertices, {0, 1, 2, 0, 2, 3}, q.blend);
}

void Renderer::drawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices, BlendFunc blend) {
    if (vertices.empty() || indices.size() < 3) {
        return;
    }
    SDL_Texture* sdlTexture = texture ? textureFor(*texture) : nullptr;
    if (texture && !sdlTexture) {
        return;
    }
    std::vector<SDL_Vertex> points;
    points.reserve(vertices.size());
    for (const Vertex& v : vertices) {
        const Vec2 p = toPixels(v.position);
        points.push_back({{p.x, p.y}, sdlColor(v.color), {v.u, v.v}});
    }
    std::vector<int> valid;
    valid.reserve(indices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const bool inRange = std::all_of(
            indices.begin() + static_cast<long>(i), indices.begin() + static_cast<long>(i) + 3,
            [&](int k) { return k >= 0 && static_cast<size_t>(k) < vertices.size(); });
        if (inRange) {
            valid.insert(valid.end(), indices.begin() + static_cast<long>(i),
                         indices.begin() + static_cast<long>(i) + 3);
        }
    }
    if (valid.empty()) {
        return;
    }
    if (sdlTexture) {
        SDL_SetTextureColorMod(sdlTexture, 255, 255, 255);
        SDL_SetTextureAlphaMod(sdlTexture, 255);
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(blend));
    }
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
    SDL_RenderGeometry(renderer_, sdlTexture, points.data(), static_cast<int>(points.size()),
                       valid.data(), static_cast<int>(valid.size()));
}

void Renderer::pushClip(const Rect& world) {
    const Vec2 topLeft = toPixels({world.getMinX(), world.getMaxY()});
    const Vec2 bottomRight = toPixels({world.getMaxX(), world.getMinY()});
    int x0 = static_cast<int>(std::floor(topLeft.x));
    int y0 = static_cast<int>(std::floor(topLeft.y));
    int x1 = static_cast<int>(std::ceil(bottomRight.x));
    int y1 = static_cast<int>(std::ceil(bottomRight.y));
    if (!clips_.empty()) {
        const ClipRect& outer = clips_.back();
        x0 = std::max(x0, outer.x);
        y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.w);
        y1 = std::min(y1, outer.y + outer.h);
    }
    clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    applyClip();
}

void Renderer::popClip() {
    if (!clips_.empty()) {
        clips_.pop_back();
    }
    applyClip();
}

void Renderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ClipRect& c = clips_.back();
    // SDL treats an empty clip rectangle as "no clipping": keep one pixel off-surface instead.
    const SDL_Rect rect =
        c.w > 0 && c.h > 0 ? SDL_Rect{c.x, c.y, c.w, c.h} : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &rect);
}

Image Renderer::readPixels() const {
    SDL_RenderFlush(renderer_);
    Image image(width_, height_);
    SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_ARGB8888, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4);
    return image;
}

const void* Renderer::getPixels() const {
    return surface_->pixels;
}

int Renderer::getPitch() const {
    return surface_->pitch;
}

void Renderer::captureScreen(const std::string& path,
                             std::function<void(bool, const std::string&)> done) {
    captures_.push_back({path, std::move(done)});
}

void Renderer::runCaptures() {
    if (captures_.empty()) {
        return;
    }
    const auto captures = std::move(captures_);
    captures_.clear();
    const Image image = readPixels();
    for (const PendingCapture& capture : captures) {
        const bool saved =
            ImageCodec::save(image, capture.path, ImageCodec::formatForPath(capture.path), false);
        if (capture.done) {
            runOnMainThread(
                [done = capture.done, saved, path = capture.path] { done(saved, path); });
        }
    }
}

}  // namespace engine
