/*
 * Draws a tree of nodes into an ARGB8888 surface in memory, with SDL's software renderer and the
 * raster loops side by side. renderScene first records what the nodes draw as a list of commands,
 * compares it with the list of the frame before, and redraws just the area where the two differ,
 * so the surface must keep its pixels between frames. Drawing outside renderScene goes straight to
 * the surface and makes the next frame a full one. SDL queues its work while the raster loops
 * write memory at once; flushing between them keeps the drawing order. Uploaded textures, prepared
 * pictures and the backdrop under a see-through layer are caches, checked by version or by command
 * before reuse.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TriangleRaster.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Set for the length of a renderScene call and put back to its former value afterwards; null when
// no scene is being rendered.
Renderer* g_current = nullptr;

// AlphaBlend leaves the switch and takes the final return, which also serves a value outside the
// enum.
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

// The texture must already have the image's size. Both formats take four bytes a pixel, so the
// converted copy is as long as `rgba` and its rows are width * 4 bytes with no padding.
void uploadImage(SDL_Texture* texture, const Image& image) {
    std::vector<uint8_t> converted(image.rgba.size());
    SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                      image.width * 4, SDL_PIXELFORMAT_ARGB8888, converted.data(), image.width * 4);
    SDL_UpdateTexture(texture, nullptr, converted.data(), image.width * 4);
}

}  // namespace

// Null on a size or scale that is not positive, or when SDL fails; each failure is logged. On
// success the Renderer owns both the surface and the SDL renderer.
std::unique_ptr<Renderer> Renderer::create(int widthPixels, int heightPixels, float designScale) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (widthPixels <= 0 || heightPixels <= 0 || designScale <= 0) {
        logf("Renderer: bad surface %dx%d", widthPixels, heightPixels);
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it is set before the first one; textureFor
    // then sets the scale mode of each texture by itself.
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
        // No Renderer exists yet to own the surface, so it is released by hand here.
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

// Textures can outlive the renderer, so their upload entries for it are removed first; otherwise
// they would keep pointers to SDL textures that the next step frees. The surface goes last because
// the SDL renderer draws into it.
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

// `uploaded_` holds plain pointers that the destructor follows, so a texture has to be taken out
// of it before it goes away.
void Renderer::forget(Texture& texture) {
    uploaded_.erase(std::remove(uploaded_.begin(), uploaded_.end(), &texture), uploaded_.end());
}

// Returns this renderer's SDL copy of the texture, making or refreshing it when needed, or null
// when SDL cannot create one; callers then skip the drawing. A texture may have one upload for
// each renderer, so the entry is looked up by renderer and then checked by version.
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
            // An SDL texture cannot change its size, so a new size needs a new one; at the same
            // size the new pixels go into the existing texture.
            if (w != image.width || h != image.height) {
                SDL_DestroyTexture(upload.texture);
                upload.texture = createTexture(renderer_, image.width, image.height);
                if (!upload.texture) {
                    // The SDL texture is already destroyed, so its entry must go too, or the next
                    // lookup would use it. The index is worked out from the element's address.
                    // Erasing invalidates `upload` and the loop, hence the return right after.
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
    // The texture's list and `uploaded_` are filled together: the first finds the upload when
    // drawing, the second lets the destructor find the texture.
    texture.uploads_.push_back({this, made, texture.version_});
    uploaded_.push_back(&texture);
    return made;
}

// World y grows upwards and pixel rows grow downwards, so y is turned over. With a design scale of
// 2 and a height of 100 pixels, world (10, 20) becomes pixel (20, 60).
Vec2 Renderer::toPixels(const Vec2& world) const {
    return {world.x * designScale_, static_cast<float>(height_) - world.y * designScale_};
}

raster::Surface Renderer::surface() const {
    return {static_cast<uint32_t*>(surface_->pixels), surface_->pitch, width_, height_};
}

// Entries on the stack are already cut to those below them, so the top one alone is the clip in
// force; with none, it is the whole surface.
raster::PixelRect Renderer::currentClip() const {
    return clips_.empty() ? raster::PixelRect{0, 0, width_, height_} : clips_.back();
}

// The pixel rectangle that encloses the points. For x from 2.3 to 5.6, left is 2 - 1 = 1 and the
// width is 6 + 1 - 1 = 6, so pixels 1 to 6. It may reach outside the surface; submit cuts it.
raster::PixelRect Renderer::pixelBounds(const Vec2* worldPoints, size_t count) const {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    for (size_t i = 0; i < count; ++i) {
        const Vec2 p = toPixels(worldPoints[i]);
        x0 = i == 0 ? p.x : std::min(x0, p.x);
        y0 = i == 0 ? p.y : std::min(y0, p.y);
        x1 = i == 0 ? p.x : std::max(x1, p.x);
        y1 = i == 0 ? p.y : std::max(y1, p.y);
    }
    // A pixel of margin: filtering and edge rounding may touch the pixel beyond an edge.
    auto clampInt = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
    const int left = clampInt(std::floor(x0)) - 1;
    const int top = clampInt(std::floor(y0)) - 1;
    return {left, top, clampInt(std::ceil(x1)) + 1 - left, clampInt(std::ceil(y1)) + 1 - top};
}

// Replaces the pixels, alpha included, without blending. The area must lie within the surface,
// since nothing is clipped here.
void Renderer::clearArea(const raster::PixelRect& area, const Color4B& color) {
    // Drawing still queued in SDL would otherwise land on top of the cleared pixels.
    SDL_RenderFlush(renderer_);
    const uint32_t value =
        (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
    const raster::Surface target = surface();
    for (int y = area.y; y < area.y + area.h; ++y) {
        std::fill_n(target.row(y) + area.x, area.w, value);
    }
}

void Renderer::clear(const Color4B& color) {
    clearArea({0, 0, width_, height_}, color);
    // The recorded previous frame no longer describes the surface, so the next renderScene must
    // redraw all of it.
    havePrevious_ = false;
}

// Records the tree, works out the damaged area, draws it, then keeps the command list for the next
// comparison. An unchanged scene on an unchanged background draws nothing.
void Renderer::renderScene(Node& root, const Color4B& background) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Put back at the end, so that a render nested inside another leaves current() as it found it.
    Renderer* previous = g_current;
    g_current = this;
    clips_.clear();
    frame_.clear();
    // While this is set, submit stores commands instead of drawing them; nothing reaches the
    // surface during the visit.
    recording_ = true;
    root.visit(*this, Transform::identity());
    recording_ = false;
    clips_.clear();

    // A comparison is worth something only if the surface still shows the previous frame on the
    // same background colour. The background is not a command, so a change of it has to be tested
    // apart.
    raster::PixelRect damage = havePrevious_ && background == previousBackground_
                                   ? damageSincePreviousFrame()
                                   : raster::PixelRect{0, 0, width_, height_};
    // drawFrame takes the damage by reference and may widen it to the whole surface, so the
    // statistics below report the area really drawn.
    const size_t drawn = damage.isEmpty() ? 0 : drawFrame(damage, background);
    stats_ = {frame_.size(), damage, drawn};
    // Swapping hands the new list over without copying, and the old one's storage is used for the
    // next recording.
    previous_.swap(frame_);
    frame_.clear();
    havePrevious_ = true;
    previousBackground_ = background;
    ++frameNumber_;
    evictPrepared();
    g_current = previous;
    // Runs last because saveFrame reads the finished surface and relies on `havePrevious_` and
    // `previousBackground_` describing this frame.
    runCaptures();
}

// Draws the recorded commands inside `damage` and returns how many were executed. When a
// see-through layer covers the surface, as behind a popup, the picture up to and including that
// layer is kept in `backdrop_`, so that later frames copy it instead of drawing it again.
size_t Renderer::drawFrame(raster::PixelRect& damage, const Color4B& background) {
    SDL_RenderFlush(renderer_);
    const raster::PixelRect whole{0, 0, width_, height_};
    // A count of commands, not an index: commands 0 to layerEnd - 1 make the backdrop, and 0 means
    // there is no such layer.
    const size_t layerEnd = seeThroughLayerEnd();
    const bool reuse = layerEnd > 0 && backdropFits(layerEnd, background);
    bool take = false;
    if (!reuse) {
        // A backdrop that no longer fits, or has no layer any more, is dropped at once, which also
        // releases its pixels.
        backdrop_ = {};
        // Steady under its layer since the frame before: drawn whole once, to keep it.
        take = layerEnd > 0 && previous_.size() >= layerEnd &&
               std::equal(frame_.begin(), frame_.begin() + static_cast<long>(layerEnd),
                          previous_.begin(),
                          [](const Command& a, const Command& b) { return a.sameDrawing(b); });
        damage = take ? whole : damage;
    }
    // What an opaque rectangle covers needs nothing drawn before it.
    size_t first = 0;
    // Ends on the last command whose opaque area holds the whole damage: if commands 2 and 5 both
    // do, drawing starts at 5. With none it stays 0 and everything is considered.
    for (size_t i = 0; i < frame_.size(); ++i) {
        first = opaqueArea(frame_[i]).intersect(damage) == damage ? i : first;
    }
    size_t next = first;
    // When the covering rectangle lies above the layer, the backdrop would be hidden anyway and
    // copying it is skipped.
    if (reuse && first < layerEnd) {
        const raster::Surface target = surface();
        for (int y = damage.y; y < damage.y + damage.h; ++y) {
            // Backdrop rows are packed at `width_` pixels each, while surface rows are reached
            // through the pitch, so the two offsets are worked out differently.
            std::memcpy(target.row(y) + damage.x,
                        backdrop_.pixels.data() + static_cast<size_t>(y) * width_ + damage.x,
                        static_cast<size_t>(damage.w) * 4);
        }
        next = layerEnd;
    } else {
        // If drawing starts above the layer, what lies beneath is not drawn this time and cannot
        // be kept.
        take = take && first < layerEnd;
        // While a backdrop is being taken, only the commands up to the layer may spare the
        // clearing. A rectangle above the layer is drawn after the copy is made, so rows left
        // uncleared for its sake would put old pixels into the backdrop.
        clearUncovered(damage, background, take ? layerEnd : frame_.size());
    }
    size_t drawn = 0;
    for (size_t i = next; i < frame_.size(); ++i) {
        const Command& command = frame_[i];
        const raster::PixelRect clip = command.clip.intersect(damage);
        // The bounds decide whether the command touches the damage; the clip passed on keeps its
        // pixels within it.
        if (!command.bounds.intersect(damage).isEmpty() && !clip.isEmpty()) {
            execute(command, clip);
            ++drawn;
        }
        // The copy is made right after the layer's turn, before anything above it is drawn. The
        // test stands outside the drawing condition so that it happens even if the layer command
        // itself was skipped.
        if (take && i + 1 == layerEnd) {
            // Drawing that SDL still holds back would be missing from the copied pixels.
            SDL_RenderFlush(renderer_);
            backdrop_.commands.assign(frame_.begin(), frame_.begin() + static_cast<long>(layerEnd));
            backdrop_.background = background;
            backdrop_.pixels.resize(static_cast<size_t>(width_) * height_);
            const raster::Surface target = surface();
            for (int y = 0; y < height_; ++y) {
                std::memcpy(backdrop_.pixels.data() + static_cast<size_t>(y) * width_,
                            target.row(y), static_cast<size_t>(width_) * 4);
            }
        }
    }
    SDL_RenderFlush(renderer_);
    return drawn;
}

// Fills the damaged area with the background, except the rows hidden by an opaque rectangle among
// the first `commands` commands. For damage of rows 10 to 14 with rows 12 and 13 covered, it
// clears rows 10 and 11 in one call and row 14 in another.
void Renderer::clearUncovered(const raster::PixelRect& damage, const Color4B& background,
                              size_t commands) {
    // Rows that an opaque rectangle fills from edge to edge need no background: it replaces
    // those pixels whatever lies beneath.
    std::vector<bool> rowCovered(static_cast<size_t>(damage.h));
    for (size_t i = 0; i < commands; ++i) {
        const raster::PixelRect covered = opaqueArea(frame_[i]).intersect(damage);
        // A rectangle narrower than the damage leaves part of its rows open, so it does not count;
        // rows are either cleared at full width or not at all.
        if (!covered.isEmpty() && covered.x == damage.x && covered.w == damage.w) {
            std::fill_n(rowCovered.begin() + (covered.y - damage.y), covered.h, true);
        }
    }
    for (int y = 0; y < damage.h;) {
        int end = y;
        while (end < damage.h && !rowCovered[static_cast<size_t>(end)]) {
            ++end;
        }
        if (end > y) {
            clearArea({damage.x, damage.y + y, damage.w, end - y}, background);
        }
        // Row `end` is covered or past the last one, so the search goes on behind it.
        y = end + 1;
    }
}

// Searches from the top for the last command that tints the whole surface with some transparency,
// and returns its position plus one: a layer at index 4 gives 5. For a picture the tint's alpha
// decides, not the picture's own pixels.
size_t Renderer::seeThroughLayerEnd() const {
    const raster::PixelRect whole{0, 0, width_, height_};
    for (size_t i = frame_.size(); i > 0; --i) {
        const Command& c = frame_[i - 1];
        const bool seeThrough =
            (c.kind == Command::Kind::Quad && c.quad.color.a < 255) ||
            (c.kind == Command::Kind::Rect &&
             std::any_of(c.corners, c.corners + 4, [](const Color4B& k) { return k.a < 255; }));
        // Bounds were cut to the clip in submit, so a layer larger than the surface also matches
        // `whole`.
        if (seeThrough && c.bounds == whole && c.clip == whole) {
            return i;
        }
    }
    return 0;
}

// The sizes are compared first, so that std::equal cannot run past the end of the stored commands.
// `commands` must not exceed the size of `frame_`.
bool Renderer::backdropFits(size_t commands, const Color4B& background) const {
    return backdrop_.commands.size() == commands && backdrop_.background == background &&
           std::equal(frame_.begin(), frame_.begin() + static_cast<long>(commands),
                      backdrop_.commands.begin(),
                      [](const Command& a, const Command& b) { return a.sameDrawing(b); });
}

// Skips the commands that are equal at the start and at the end of both lists and unites the
// bounds of what remains. From A B C D to A X C D, the head is 1 and the tail 2, leaving B and X.
// Old bounds are needed to erase what was there, new ones to draw what is there now.
raster::PixelRect Renderer::damageSincePreviousFrame() const {
    const size_t oldCount = previous_.size();
    const size_t newCount = frame_.size();
    size_t head = 0;
    while (head < oldCount && head < newCount && previous_[head].sameDrawing(frame_[head])) {
        ++head;
    }
    size_t tail = 0;
    // Subtracting the head keeps a command from being matched twice. From A A to A, the head takes
    // the one new command and the tail must stay 0, so the second old A is still counted as
    // damage.
    while (tail < oldCount - head && tail < newCount - head &&
           previous_[oldCount - 1 - tail].sameDrawing(frame_[newCount - 1 - tail])) {
        ++tail;
    }
    raster::PixelRect damage;
    for (size_t i = head; i < oldCount - tail; ++i) {
        damage = damage.unite(previous_[i].bounds);
    }
    for (size_t i = head; i < newCount - tail; ++i) {
        damage = damage.unite(frame_[i].bounds);
    }
    return damage.intersect({0, 0, width_, height_});
}

// True when both commands would leave the same pixels. Textures are compared by serial and
// version, never through their pointer: the older command may outlast its texture, and the same
// texture may have new content.
bool Renderer::Command::sameDrawing(const Command& o) const {
    if (kind != o.kind || serial != o.serial || version != o.version || !(clip == o.clip) ||
        !(bounds == o.bounds)) {
        return false;
    }
    const TexturedQuad& a = quad;
    const TexturedQuad& b = o.quad;
    switch (kind) {
        case Kind::Quad:
            return a.source == b.source && a.quad == b.quad && a.nodeToWorld == b.nodeToWorld &&
                   a.color == b.color && a.flipX == b.flipX && a.flipY == b.flipY &&
                   a.rotatedSource == b.rotatedSource && a.blend == b.blend;
        case Kind::Triangles:
            return a.blend == b.blend && indices == o.indices &&
                   std::equal(vertices.begin(), vertices.end(), o.vertices.begin(),
                              o.vertices.end(), [](const Vertex& v, const Vertex& w) {
                                  return v.position == w.position && v.color == w.color &&
                                         v.u == w.u && v.v == w.v;
                              });
        case Kind::Rect:
            return a.quad == b.quad && a.nodeToWorld == b.nodeToWorld &&
                   std::equal(corners, corners + 4, o.corners);
    }
    return false;
}

// Every draw call ends here. The clip is stored with the command because the clip stack will have
// changed by the time a recorded command is executed.
void Renderer::submit(Command command) {
    command.clip = currentClip();
    // Cutting the bounds to the clip keeps the damage of a changed command to what can be seen of
    // it.
    command.bounds = command.bounds.intersect(command.clip);
    if (command.bounds.isEmpty()) {
        return;  // off the surface or clipped away
    }
    if (recording_) {
        frame_.push_back(std::move(command));
        return;
    }
    havePrevious_ = false;  // the surface changed outside a recorded frame
    execute(command, command.clip);
    SDL_RenderFlush(renderer_);
}

// `clip` takes the place of the command's own clip: drawFrame passes that clip cut to the damage,
// so pixels outside the damage stay as they are.
void Renderer::execute(const Command& command, const raster::PixelRect& clip) {
    switch (command.kind) {
        case Command::Kind::Quad:
            executeQuad(command.quad, clip);
            break;
        case Command::Kind::Triangles:
            executeTriangles(command.quad.texture, command.vertices, command.indices,
                             command.quad.blend, clip);
            break;
        case Command::Kind::Rect:
            executeRect(command, clip);
            break;
    }
}

void Renderer::setSdlClip(const raster::PixelRect& clip) {
    const SDL_Rect rect{clip.x, clip.y, clip.w, clip.h};
    SDL_RenderSetClipRect(renderer_, &rect);
}

// Records a picture drawn over a rectangle in node space; a missing texture, an empty rectangle or
// a fully transparent tint draws nothing. The texture is read again when the command executes, so
// it must live until renderScene has drawn the frame.
void Renderer::drawTexturedQuad(const TexturedQuad& q) {
    if (!q.texture || q.quad.size.width == 0 || q.quad.size.height == 0 || q.color.a == 0) {
        return;
    }
    Command command;
    command.kind = Command::Kind::Quad;
    command.quad = q;
    // Taken at recording time, so that the next frame can tell a changed or different texture from
    // the same one.
    command.serial = q.texture->serial_;
    command.version = q.texture->version_;
    const Rect& r = q.quad;
    const Vec2 corners[4] = {q.nodeToWorld.apply({r.getMinX(), r.getMinY()}),
                             q.nodeToWorld.apply({r.getMaxX(), r.getMinY()}),
                             q.nodeToWorld.apply({r.getMaxX(), r.getMaxY()}),
                             q.nodeToWorld.apply({r.getMinX(), r.getMaxY()})};
    command.bounds = pixelBounds(corners, 4);
    submit(std::move(command));
}

// The corner colours go bottom-left, bottom-right, top-right, top-left, in the order of the points
// below. Nothing is drawn when all four are fully transparent or the rectangle has no area.
void Renderer::drawRect(const Rect& rect, const Transform& nodeToWorld, const Color4B corners[4]) {
    if (rect.size.width <= 0 || rect.size.height <= 0 ||
        std::all_of(corners, corners + 4, [](const Color4B& c) { return c.a == 0; })) {
        return;
    }
    Command command;
    command.kind = Command::Kind::Rect;
    command.quad.quad = rect;
    command.quad.nodeToWorld = nodeToWorld;
    std::copy(corners, corners + 4, command.corners);
    const Vec2 points[4] = {nodeToWorld.apply({rect.getMinX(), rect.getMinY()}),
                            nodeToWorld.apply({rect.getMaxX(), rect.getMinY()}),
                            nodeToWorld.apply({rect.getMaxX(), rect.getMaxY()}),
                            nodeToWorld.apply({rect.getMinX(), rect.getMaxY()})};
    command.bounds = pixelBounds(points, 4);
    submit(std::move(command));
}

// The whole pixels a rectangle fills, not yet clipped, or nothing when it is turned, skewed or
// mirrored.
std::optional<raster::PixelRect> Renderer::axisAlignedArea(const Command& command) const {
    const Rect& r = command.quad.quad;
    const Transform& t = command.quad.nodeToWorld;
    // Axis-aligned and not mirrored: the node's right is the screen's right, its up the
    // screen's up. Then the pixels whose centres lie inside are filled, as triangles would.
    if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0) {
        return std::nullopt;
    }
    const Vec2 topLeft = toPixels(t.apply({r.getMinX(), r.getMaxY()}));
    const Vec2 bottomRight = toPixels(t.apply({r.getMaxX(), r.getMinY()}));
    // Rounding the edges keeps exactly the pixels whose centres are inside. From 2.3 to 5.6 the
    // edges become 2 and 6, so pixels 2 to 5, with centres 2.5 to 5.5. From 2.6 to 3.4 both become
    // 3 and the area is empty.
    const int x0 = static_cast<int>(std::floor(topLeft.x + 0.5f));
    const int y0 = static_cast<int>(std::floor(topLeft.y + 0.5f));
    const int x1 = static_cast<int>(std::floor(bottomRight.x + 0.5f));
    const int y1 = static_cast<int>(std::floor(bottomRight.y + 0.5f));
    return raster::PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// The pixels this command is sure to replace, whatever was there, or an empty area. drawFrame and
// clearUncovered leave out drawing on the strength of it, so a doubtful case must count as not
// opaque; pictures are never counted.
raster::PixelRect Renderer::opaqueArea(const Command& command) const {
    if (command.kind != Command::Kind::Rect ||
        !std::all_of(command.corners, command.corners + 4,
                     [](const Color4B& c) { return c.a == 255; })) {
        return {};
    }
    // Solid or in a gradient, every pixel drawn is copied opaque.
    const auto area = axisAlignedArea(command);
    return area ? area->intersect(command.clip) : raster::PixelRect{};
}

void Renderer::executeRect(const Command& command, const raster::PixelRect& clip) {
    if (const auto area = axisAlignedArea(command)) {
        const Color4B* c = command.corners;
        if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3]) {
            raster::fill(surface(), area->intersect(clip), c[0]);
        } else {
            // The area is passed uncut with the clip beside it, because the shading runs over the
            // whole rectangle; cutting it first would squeeze the four colours into the visible
            // part.
            raster::fillGradient(surface(), *area, clip, c);
        }
        return;
    }
    const Rect& r = command.quad.quad;
    const Transform& t = command.quad.nodeToWorld;
    const Vec2 world[4] = {t.apply({r.getMinX(), r.getMinY()}), t.apply({r.getMaxX(), r.getMinY()}),
                           t.apply({r.getMaxX(), r.getMaxY()}),
                           t.apply({r.getMinX(), r.getMaxY()})};
    std::vector<Vertex> vertices;
    for (int i = 0; i < 4; ++i) {
        vertices.push_back({world[i], command.corners[i]});
    }
    // The two triangles share corners 0 and 2, which fillSolidTriangles refuses, so a turned
    // rectangle is drawn by SDL's geometry call.
    executeTriangles(nullptr, vertices, {0, 1, 2, 0, 2, 3}, BlendFunc::AlphaBlend, clip);
}

// Returns the copy of `source` at the given size, from the cache when its version still matches.
// The reference points into the cache, so it is for immediate use: a later version or
// evictPrepared ends it.
const raster::PreparedPicture& Renderer::preparedFor(const Texture& texture,
                                                     const raster::PixelRect& source, int width,
                                                     int height) {
    const PreparedKey key{texture.serial_, source, width, height, texture.antiAlias_};
    auto found = prepared_.find(key);
    if (found == prepared_.end() || found->second.version != texture.version_) {
        const Image& image = texture.image_;
        const raster::PixelRect inside = source.intersect({0, 0, image.width, image.height});
        // A new version at the same size (a video's next picture) is made in the storage of
        // the one it replaces.
        raster::PreparedPicture recycled;
        if (found != prepared_.end()) {
            recycled = std::move(found->second.picture);
        }
        PreparedEntry entry{texture.version_, frameNumber_, {}};
        // This case ends the recursion below, which asks for the part inside the image at its own
        // size. A 100 x 50 source drawn at 50 x 25 thus makes two entries, 100 x 50 and 50 x 25.
        // An empty part goes straight to prepare, since there is nothing to scale from.
        if (inside.isEmpty() || (width == inside.w && height == inside.h)) {
            entry.picture = raster::prepare(image, source, width, height, texture.antiAlias_,
                                            std::move(recycled));
        } else {
            // Scaled from the copy at its own size, kept beside it: a size that changes
            // every frame (a zoom, a pager's scale effect) costs one resampling a frame.
            entry.picture = raster::scale(preparedFor(texture, inside, inside.w, inside.h), width,
                                          height, texture.antiAlias_, std::move(recycled));
        }
        // `found` is taken anew because the nested call may have added an entry, and growing the
        // map invalidates iterators.
        found = prepared_.insert_or_assign(key, std::move(entry)).first;
    }
    // A hit renews just its own entry, so the full-size copy behind a picture drawn at a steady
    // scale ages out, while the scaled one stays.
    found->second.lastFrame = frameNumber_;
    return found->second.picture;
}

// Takes in the serial, the source rectangle, the size and the filtering. Multiplying before each
// step makes the position of a value count, not just the value.
size_t Renderer::PreparedKeyHash::operator()(const PreparedKey& k) const {
    size_t h = std::hash<uint64_t>()(k.serial);
    for (int v : {k.source.x, k.source.y, k.source.w, k.source.h, k.width, k.height,
                  static_cast<int>(k.linear)}) {
        h = h * 1000003u ^ std::hash<int>()(v);
    }
    return h;
}

void Renderer::evictPrepared() {
    // Pictures not drawn for a second of frames are made again when they come back.
    constexpr uint64_t kKeepFrames = 60;
    for (auto it = prepared_.begin(); it != prepared_.end();) {
        // A picture last drawn in frame 100 stays until the counter reaches 161, as 100 + 60 <
        // 161. erase returns the next entry, so the loop must not advance again in that case.
        it = it->second.lastFrame + kKeepFrames < frameNumber_ ? prepared_.erase(it) : ++it;
    }
}

// Chooses among three ways to draw a picture: the raster blit for upright ones, SDL's rotated copy
// for turned, flipped or additive ones, and two textured triangles for skewed ones or those stored
// turned in their sheet.
void Renderer::executeQuad(const TexturedQuad& q, const raster::PixelRect& clip) {
    const float tw = static_cast<float>(q.texture->getPixelsWide());
    const float th = static_cast<float>(q.texture->getPixelsHigh());
    // Screen-space axes of the quad (pixels, y down) per node unit.
    const Vec2 ex = q.nodeToWorld.applyToVector({1, 0}) * designScale_;
    const Vec2 ey = q.nodeToWorld.applyToVector({0, 1}) * designScale_;
    // World axes have y up, so y is negated to get the directions on screen.
    const Vec2 sx(ex.x, -ex.y);
    const Vec2 sy(ey.x, -ey.y);
    // Compared relative to the lengths, so that the scale does not matter: the cosine between the
    // axes may be at most 0.001, about 0.06 degrees off a right angle.
    const bool orthogonal = std::fabs(sx.dot(sy)) <= 1e-3f * sx.length() * sy.length();
    if (orthogonal && !q.rotatedSource) {
        const float w = sx.length() * q.quad.size.width;
        const float h = sy.length() * q.quad.size.height;
        const Vec2 centre = toPixels(q.nodeToWorld.apply({q.quad.getMidX(), q.quad.getMidY()}));
        const float angle = std::atan2(sx.y, sx.x);
        // Picture "down" must follow the node's down (-sy); else the quad is mirrored.
        const Vec2 down(-std::sin(angle), std::cos(angle));
        // With y scaled by -1 the angle is 0 and `down` is (0, 1), but the node's down points up
        // the screen, so the product is negative. With x scaled by -1 the angle is half a turn,
        // and that turn plus a vertical flip gives the left-right mirror image.
        const bool mirrored = (-sy).dot(down) < 0;
        int flip = SDL_FLIP_NONE;
        if (q.flipX) {
            flip |= SDL_FLIP_HORIZONTAL;
        }
        // A requested vertical flip and a mirrored node cancel each other, hence the inequality
        // rather than an "or".
        if (q.flipY != mirrored) {
            flip |= SDL_FLIP_VERTICAL;
        }
        const SDL_Rect source{static_cast<int>(std::lround(q.source.origin.x)),
                              static_cast<int>(std::lround(q.source.origin.y)),
                              static_cast<int>(std::lround(q.source.size.width)),
                              static_cast<int>(std::lround(q.source.size.height))};
        // Placed around the centre because SDL turns the copy about the target's middle when it is
        // given no other point.
        SDL_FRect target{centre.x - w / 2, centre.y - h / 2, w, h};
        const bool unrotated = std::fabs(angle) < 1e-4f;
        if (unrotated) {
            // Unrotated: snap the edges to whole pixels, so that pieces drawn side by side
            // (nine-slice parts) meet without a seam.
            const float x0 = std::round(target.x);
            const float y0 = std::round(target.y);
            target = {x0, y0, std::round(target.x + w) - x0, std::round(target.y + h) - y0};
            // Within a pixel of the source size (text drawn at the device's density): copy
            // pixel for pixel.
            if (std::fabs(w - static_cast<float>(source.w)) < 1) {
                target.w = static_cast<float>(source.w);
            }
            if (std::fabs(h - static_cast<float>(source.h)) < 1) {
                target.h = static_cast<float>(source.h);
            }
            // Something thinner than a pixel can round to nothing, and then there is nothing to
            // draw.
            if (target.w <= 0 || target.h <= 0) {
                return;
            }
        }
        // An opaque copy with full tint alpha equals blending only if the picture itself has no
        // transparent pixel, which is known once it is prepared and tested below.
        const bool blendsOver =
            q.blend == BlendFunc::AlphaBlend || (q.blend == BlendFunc::Opaque && q.color.a == 255);
        if (unrotated && flip == SDL_FLIP_NONE && blendsOver) {
            // The common case: drawn by our own loops from a copy made once at this size.
            const raster::PreparedPicture& picture =
                preparedFor(*q.texture, {source.x, source.y, source.w, source.h},
                            static_cast<int>(target.w), static_cast<int>(target.h));
            // An Opaque picture with transparent pixels goes on to the SDL path, which replaces
            // the pixels beneath instead of blending with them.
            if (q.blend == BlendFunc::AlphaBlend || picture.allOpaque) {
                raster::blit(surface(), picture, static_cast<int>(target.x),
                             static_cast<int>(target.y), clip, q.color);
                return;
            }
        }
        SDL_Texture* texture = textureFor(*q.texture);
        if (!texture) {
            return;
        }
        setSdlClip(clip);
        // Tint and blend mode stay on the SDL texture, which other quads share, so they are set
        // anew before each copy.
        SDL_SetTextureColorMod(texture, q.color.r, q.color.g, q.color.b);
        SDL_SetTextureAlphaMod(texture, q.color.a);
        SDL_SetTextureBlendMode(texture, sdlBlend(q.blend));
        // The angle is measured with y down, so a positive one turns clockwise on the screen, as
        // SDL expects; SDL takes degrees.
        SDL_RenderCopyExF(renderer_, texture, &source, &target, angle * 180 / kPi, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
        // The next command may write to the surface directly, so this copy has to be finished
        // first.
        SDL_RenderFlush(renderer_);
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
    // Swaps the left corners with the right ones. Both coordinates move, because in a turned
    // source the picture's horizontal direction runs along v.
    if (q.flipX) {
        std::swap(us[0], us[1]);
        std::swap(us[2], us[3]);
        std::swap(vs[0], vs[1]);
        std::swap(vs[2], vs[3]);
    }
    // The same between bottom and top: corner 0 with 3, and 1 with 2.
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
    executeTriangles(q.texture, vertices, {0, 1, 2, 0, 2, 3}, q.blend, clip);
}

// Vertex positions are in world space. `indices` names three vertices for each triangle; one or
// two left over at the end are ignored, so 7 indices make two triangles.
void Renderer::drawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices, BlendFunc blend) {
    if (vertices.empty() || indices.size() < 3) {
        return;
    }
    Command command;
    command.kind = Command::Kind::Triangles;
    command.quad.texture = texture;
    command.quad.blend = blend;
    if (texture) {
        command.serial = texture->serial_;
        command.version = texture->version_;
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const bool inRange = std::all_of(
            indices.begin() + static_cast<long>(i), indices.begin() + static_cast<long>(i) + 3,
            [&](int k) { return k >= 0 && static_cast<size_t>(k) < vertices.size(); });
        // A triangle with an index out of range is dropped by itself and the others are kept. The
        // drawing code later uses the indices unchecked, so the test has to be made here.
        if (inRange) {
            command.indices.insert(command.indices.end(), indices.begin() + static_cast<long>(i),
                                   indices.begin() + static_cast<long>(i) + 3);
        }
    }
    if (command.indices.empty()) {
        return;
    }
    command.vertices = vertices;
    std::vector<Vec2> points;
    points.reserve(vertices.size());
    for (const Vertex& v : vertices) {
        points.push_back(v.position);
    }
    // Covers all vertices given, including those no triangle uses, so the bounds may be larger
    // than what is drawn but never smaller.
    command.bounds = pixelBounds(points.data(), points.size());
    submit(std::move(command));
}

// Draws untextured triangles with the raster loops and returns true, or returns false before
// touching a pixel when they do not qualify, leaving the whole list to SDL. The number of indices
// must be a multiple of 3, as drawTriangles ensures.
bool Renderer::fillSolidTriangles(const std::vector<Vertex>& vertices,
                                  const std::vector<int>& indices, BlendFunc blend,
                                  const raster::PixelRect& clip) {
    if (blend == BlendFunc::Additive) {
        return false;
    }
    // Only triangles of one colour each that share no corner: SDL may draw two that share
    // corners as one rectangle of its own.
    std::vector<bool> used(vertices.size());
    for (size_t i = 0; i < indices.size(); i += 3) {
        const Color4B& colour = vertices[static_cast<size_t>(indices[i])].color;
        for (size_t k = i; k < i + 3; ++k) {
            const auto index = static_cast<size_t>(indices[k]);
            // `used` refuses a vertex index named twice, within a triangle or between two.
            // Separate vertices at the same position are allowed, and the fan search below relies
            // on them.
            if (used[index] || !(vertices[index].color == colour)) {
                return false;
            }
            used[index] = true;
        }
    }
    const raster::Surface target = surface();
    auto corner = [&](size_t k) { return vertices[static_cast<size_t>(indices[k])]; };
    const bool alphaBlend = blend == BlendFunc::AlphaBlend;
    std::vector<Vec2> fan;
    for (size_t i = 0; i < indices.size();) {
        // Triangles that fan out of one corner in one colour, each sharing an edge with the
        // one before (a filled polygon, circle or rounded corner), as one polygon when they
        // make a simple one.
        size_t end = i + 3;
        // Compared by position: the next triangle must start at the same corner, and its second
        // corner must be the last corner of the triangle before. The colour of the first corner is
        // enough, since each triangle was found to have one colour.
        while (end < indices.size() && corner(end).position == corner(i).position &&
               corner(end + 1).position == corner(end - 1).position &&
               corner(end).color == corner(i).color) {
            end += 3;
        }
        const Color4B colour = corner(i).color;
        fan.clear();
        if (end - i > 3) {
            // The outline is the shared corner, the second corner of each triangle, then the last
            // corner of the last one. Triangles P0 P1 P2, P0 P2 P3 and P0 P3 P4 give P0 P1 P2 P3
            // P4.
            fan.push_back(toPixels(corner(i).position));
            for (size_t k = i; k < end; k += 3) {
                fan.push_back(toPixels(corner(k + 1).position));
            }
            fan.push_back(toPixels(corner(end - 1).position));
        }
        // A lone triangle leaves the fan empty, and fillFan may refuse a shape; in both cases the
        // triangles are filled one by one.
        if (fan.empty() ||
            !raster::fillFan(target, clip, fan.data(), fan.size(), colour, alphaBlend)) {
            for (size_t k = i; k < end; k += 3) {
                const Vec2 corners[3] = {toPixels(corner(k).position),
                                         toPixels(corner(k + 1).position),
                                         toPixels(corner(k + 2).position)};
                raster::fillTriangle(target, clip, corners, colour, alphaBlend);
            }
        }
        i = end;
    }
    return true;
}

void Renderer::executeTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                                const std::vector<int>& indices, BlendFunc blend,
                                const raster::PixelRect& clip) {
    if (!texture && fillSolidTriangles(vertices, indices, blend, clip)) {
        return;
    }
    SDL_Texture* sdlTexture = texture ? textureFor(*texture) : nullptr;
    // Without this return a failed upload would pass null to SDL, which would draw the triangles
    // as plain colours.
    if (texture && !sdlTexture) {
        return;
    }
    std::vector<SDL_Vertex> points;
    points.reserve(vertices.size());
    for (const Vertex& v : vertices) {
        const Vec2 p = toPixels(v.position);
        points.push_back({{p.x, p.y}, sdlColor(v.color), {v.u, v.v}});
    }
    if (sdlTexture) {
        // A quad drawn earlier may have left its tint on the shared SDL texture; here the colour
        // comes with the vertices.
        SDL_SetTextureColorMod(sdlTexture, 255, 255, 255);
        SDL_SetTextureAlphaMod(sdlTexture, 255);
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(blend));
    }
    setSdlClip(clip);
    // SDL uses this mode for triangles without a texture; with one, the mode set on the texture
    // counts.
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
    SDL_RenderGeometry(renderer_, sdlTexture, points.data(), static_cast<int>(points.size()),
                       indices.data(), static_cast<int>(indices.size()));
    SDL_RenderFlush(renderer_);
}

// Narrows the clip to a world rectangle until the matching popClip. Edges are rounded outwards, so
// 2.3 to 5.6 keeps pixels 2 to 5 whole, and the result is cut to the clip in force, so a nested
// clip cannot widen its parent's.
void Renderer::pushClip(const Rect& world) {
    const Vec2 topLeft = toPixels({world.getMinX(), world.getMaxY()});
    const Vec2 bottomRight = toPixels({world.getMaxX(), world.getMinY()});
    const int x0 = static_cast<int>(std::floor(topLeft.x));
    const int y0 = static_cast<int>(std::floor(topLeft.y));
    const int x1 = static_cast<int>(std::ceil(bottomRight.x));
    const int y1 = static_cast<int>(std::ceil(bottomRight.y));
    clips_.push_back(
        raster::PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)}.intersect(
            currentClip()));
}

// Does nothing when no clip is pushed.
void Renderer::popClip() {
    if (!clips_.empty()) {
        clips_.pop_back();
    }
}

// Returns a copy in RGBA byte order with the alpha as stored; the flush brings in drawing that SDL
// still holds back.
Image Renderer::readPixels() const {
    SDL_RenderFlush(renderer_);
    Image image(width_, height_);
    SDL_ConvertPixels(width_, height_, SDL_PIXELFORMAT_ARGB8888, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4);
    return image;
}

// The surface's own memory, not a copy: ARGB8888 pixels, getPitch() bytes from one row to the
// next, for as long as the renderer exists.
const void* Renderer::getPixels() const {
    return surface_->pixels;
}

int Renderer::getPitch() const {
    return surface_->pitch;
}

bool Renderer::saveFrame(const std::string& path) {
    SDL_RenderFlush(renderer_);
    const ImageFormat format = ImageCodec::formatForPath(path);
    // `havePrevious_` is false after a clear or a draw outside renderScene, when nothing is known
    // about the alpha. The packing below throws alpha away, so it is taken only for a frame on an
    // opaque background.
    if (!havePrevious_ || previousBackground_.a != 255) {
        // The surface may hold transparent pixels: save a straight copy.
        return ImageCodec::save(readPixels(), path, format, false);
    }
    // A frame drawn on an opaque background is opaque throughout, so it is saved from its own
    // memory: each row packed to RGB in place (front to back, a pixel is read before its
    // bytes are overwritten), then unpacked again (back to front).
    auto* bytes = static_cast<uint8_t*>(surface_->pixels);
    const int pitch = surface_->pitch;
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width_; ++x) {
            uint32_t p;
            // Pixel 1 is read from bytes 4 to 7 and written to bytes 3 to 5, so a write reaches
            // only bytes that have been read already.
            std::memcpy(&p, row + 4 * x, 4);
            row[3 * x] = static_cast<uint8_t>(p >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p);
        }
    }
    const bool saved = ImageCodec::saveRgb(bytes, width_, height_, pitch, path, format);
    // Done whether or not the save succeeded: the next frame redraws only its damage and needs the
    // rest of the surface as it was. Going backwards, pixel 2 is read from bytes 6 to 8 and
    // written to 8 to 11, clear of the packed pixels 0 and 1. Alpha comes back as 255.
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = width_ - 1; x >= 0; --x) {
            const uint32_t p = 0xFF000000u | (uint32_t{row[3 * x]} << 16) |
                               (uint32_t{row[3 * x + 1]} << 8) | row[3 * x + 2];
            std::memcpy(row + 4 * x, &p, 4);
        }
    }
    return saved;
}

// Only notes the request; the file is written at the end of the next renderScene, when a whole
// frame is on the surface. `done` may be empty.
void Renderer::captureScreen(const std::string& path,
                             std::function<void(bool, const std::string&)> done) {
    captures_.push_back({path, std::move(done)});
}

void Renderer::runCaptures() {
    if (captures_.empty()) {
        return;
    }
    // The list is emptied before any saving, so a request made in the meantime waits for the next
    // frame instead of changing the list being walked.
    const auto captures = std::move(captures_);
    captures_.clear();
    for (const PendingCapture& capture : captures) {
        const bool saved = saveFrame(capture.path);
        if (capture.done) {
            // The callback and the path are copied into the task, since the local list is gone by
            // the time a later task runs.
            runOnMainThread(
                [done = capture.done, saved, path = capture.path] { done(saved, path); });
        }
    }
}

}  // namespace engine
