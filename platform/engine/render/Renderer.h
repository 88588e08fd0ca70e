#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/BlendFunc.h"
#include "engine/scene/Color.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Transform.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Node;
class Texture;

// One vertex of a drawn triangle: a world point (design units, y up), its colour and its
// place in the texture (0-1, origin top-left; ignored without a texture).
struct Vertex {
    Vec2 position;
    Color4B color;
    float u = 0;
    float v = 0;
};

// The engine's drawing surface: an SDL software renderer on a 32-bit surface of the device's
// pixel size. Windows show this surface and headless runs read it, so both see the same
// pixels. Main thread.
//
// World space is the scene's design space (y up); `designScale` pixels make one unit, and
// world y = 0 is the bottom pixel row.
class Renderer {
public:
    // Null (with a log line) when SDL cannot make the surface.
    static std::unique_ptr<Renderer> create(int widthPixels, int heightPixels, float designScale);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int getWidthPixels() const { return width_; }
    int getHeightPixels() const { return height_; }
    float getDesignScale() const { return designScale_; }

    // Fills the whole surface (ignores clipping).
    void clear(const Color4B& color);
    // Draws the scene's tree, then runs and clears the pending captures.
    void renderScene(Node& root, const Color4B& background);

    // --- primitives (world space) ---
    // `quad` is a rectangle in node space mapped through `nodeToWorld`; `source` is in texture
    // pixels. Flips mirror the picture inside the quad.
    struct TexturedQuad {
        const Texture* texture = nullptr;
        Rect source;
        Rect quad;
        Transform nodeToWorld;
        Color4B color;
        bool flipX = false;
        bool flipY = false;
        bool rotatedSource = false;  // the source holds the picture turned 90° clockwise
        BlendFunc blend = BlendFunc::AlphaBlend;
    };
    void drawTexturedQuad(const TexturedQuad& quad);
    // Triangles of `vertices`, three indices each; untextured when `texture` is null.
    void drawTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                       const std::vector<int>& indices, BlendFunc blend = BlendFunc::AlphaBlend);

    // --- clipping: nested rectangles in world space, each intersected with the outer ---
    void pushClip(const Rect& worldRect);
    void popClip();

    // --- reading back ---
    Image readPixels() const;
    // Raw access for presenting in a window: ARGB8888 rows of `getPitch()` bytes.
    const void* getPixels() const;
    int getPitch() const;
    // Saves the next rendered frame to `path` (PNG or JPEG by extension) and then calls
    // `done(success, path)` on the main thread, in a later task.
    void captureScreen(const std::string& path, std::function<void(bool, const std::string&)> done);

    // The renderer drawing a scene right now (render textures draw through their own).
    static Renderer* current();

private:
    friend class Texture;
    struct PendingCapture {
        std::string path;
        std::function<void(bool, const std::string&)> done;
    };
    struct ClipRect {
        int x, y, w, h;
    };

    Renderer(SDL_Surface* surface, SDL_Renderer* renderer, float designScale);
    SDL_Texture* textureFor(const Texture& texture);
    void forget(Texture& texture);
    Vec2 toPixels(const Vec2& world) const;
    void applyClip();
    void runCaptures();

    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    int width_;
    int height_;
    float designScale_;
    std::vector<ClipRect> clips_;
    std::vector<Texture*> uploaded_;  // textures that hold an upload for this renderer
    std::vector<PendingCapture> captures_;
};

}  // namespace engine
