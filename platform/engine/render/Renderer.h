#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/SoftwareRaster.h"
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

// The engine's drawing surface: a 32-bit surface of the device's pixel size, drawn by the
// renderer's own loops where a frame spends its time (solid and gradient rectangles, unrotated
// pictures copied at their device size from premultiplied copies that skip transparent runs,
// the one-colour triangles of shapes) and by an SDL software renderer for everything else. Windows
// show this surface and headless runs read it, so both see the same pixels. Main thread.
//
// `renderScene` records what the tree draws, compares it with the previous frame, and redraws
// only the rectangle around what changed (nothing at all when nothing did). Primitives called
// outside `renderScene` (render textures) draw at once.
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
    // `rect` (node space) in the colours of its corners: bottom-left, bottom-right, top-right,
    // top-left, interpolated between them (all four equal: a solid rectangle).
    void drawRect(const Rect& rect, const Transform& nodeToWorld, const Color4B corners[4]);

    // What the last `renderScene` did: the commands it recorded, the pixels it redrew (empty
    // when the frame equalled the one before), and how many commands it drew there (those
    // under a kept backdrop or an opaque cover are not drawn).
    struct FrameStats {
        size_t commands = 0;
        raster::PixelRect redrawn;
        size_t drawn = 0;
    };
    const FrameStats& getLastFrameStats() const { return stats_; }

    // --- clipping: nested rectangles in world space, each intersected with the outer ---
    void pushClip(const Rect& worldRect);
    void popClip();

    // --- reading back ---
    Image readPixels() const;
    // Raw access for presenting in a window: ARGB8888 rows of `getPitch()` bytes.
    const void* getPixels() const;
    int getPitch() const;
    // Saves the frame drawn last to `path` (PNG or JPEG by extension) as an opaque picture.
    bool saveFrame(const std::string& path);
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
    // One recorded draw. Textures are compared by serial and version, never by address.
    struct Command {
        enum class Kind { Quad, Triangles, Rect } kind = Kind::Quad;
        TexturedQuad quad;  // Quad; Rect uses its `quad` and `nodeToWorld`
        uint64_t serial = 0;
        uint64_t version = 0;
        std::vector<Vertex> vertices;  // Triangles
        std::vector<int> indices;
        Color4B corners[4];  // Rect
        raster::PixelRect clip;
        raster::PixelRect bounds;  // pixels it may touch, inside `clip`

        bool sameDrawing(const Command& o) const;
    };
    struct PreparedKey {
        uint64_t serial;
        raster::PixelRect source;
        int width;
        int height;
        bool linear;
        bool operator==(const PreparedKey& o) const = default;
    };
    struct PreparedKeyHash {
        size_t operator()(const PreparedKey& k) const;
    };
    struct PreparedEntry {
        uint64_t version;
        uint64_t lastFrame;
        raster::PreparedPicture picture;
    };

    Renderer(SDL_Surface* surface, SDL_Renderer* renderer, float designScale);
    SDL_Texture* textureFor(const Texture& texture);
    void forget(Texture& texture);
    Vec2 toPixels(const Vec2& world) const;
    raster::Surface surface() const;
    raster::PixelRect currentClip() const;
    // Sets the pixels of `area` to `color` as it is (no blending).
    void clearArea(const raster::PixelRect& area, const Color4B& color);
    raster::PixelRect pixelBounds(const Vec2* worldPoints, size_t count) const;
    void submit(Command command);
    void execute(const Command& command, const raster::PixelRect& clip);
    void executeQuad(const TexturedQuad& quad, const raster::PixelRect& clip);
    void executeTriangles(const Texture* texture, const std::vector<Vertex>& vertices,
                          const std::vector<int>& indices, BlendFunc blend,
                          const raster::PixelRect& clip);
    // One-colour untextured triangles by the engine's own raster, to SDL's pixels; false
    // (nothing drawn) for those it leaves to SDL.
    bool fillSolidTriangles(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                            BlendFunc blend, const raster::PixelRect& clip);
    void executeRect(const Command& command, const raster::PixelRect& clip);
    // The pixels a rectangle command fills when its node is neither turned nor mirrored.
    std::optional<raster::PixelRect> axisAlignedArea(const Command& command) const;
    // The pixels a command sets opaque whatever lay beneath (empty for most).
    raster::PixelRect opaqueArea(const Command& command) const;
    void setSdlClip(const raster::PixelRect& clip);
    const raster::PreparedPicture& preparedFor(const Texture& texture,
                                               const raster::PixelRect& source, int width,
                                               int height);
    raster::PixelRect damageSincePreviousFrame() const;
    // Draws the recorded frame over `damage`, which it widens to the whole surface when it
    // keeps a new backdrop; returns the commands drawn.
    size_t drawFrame(raster::PixelRect& damage, const Color4B& background);
    // Clears `damage` to the background except rows that one of the first `commands` fills
    // opaque from edge to edge.
    void clearUncovered(const raster::PixelRect& damage, const Color4B& background,
                        size_t commands);
    // The commands up to and including the last see-through layer over the whole surface (a
    // popup's dimming); 0 without one.
    size_t seeThroughLayerEnd() const;
    bool backdropFits(size_t commands, const Color4B& background) const;
    void evictPrepared();
    void runCaptures();

    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    int width_;
    int height_;
    float designScale_;
    std::vector<raster::PixelRect> clips_;
    std::vector<Texture*> uploaded_;  // textures that hold an upload for this renderer
    std::vector<PendingCapture> captures_;
    bool recording_ = false;
    std::vector<Command> frame_;     // being recorded
    std::vector<Command> previous_;  // what the surface shows
    bool havePrevious_ = false;      // false once anything drew outside a recorded frame
    Color4B previousBackground_;
    uint64_t frameNumber_ = 0;
    std::unordered_map<PreparedKey, PreparedEntry, PreparedKeyHash> prepared_;
    // The surface as the frame's first commands leave it, up to the last see-through layer
    // over the whole surface, kept while they stay the same: a frame redraws what changes
    // above a popup's dimming, or a whole frame, by copying it instead of drawing it all again.
    struct Backdrop {
        std::vector<Command> commands;
        Color4B background;
        std::vector<uint32_t> pixels;  // rows of the surface's width
    };
    Backdrop backdrop_;
    FrameStats stats_;
};

}  // namespace engine
