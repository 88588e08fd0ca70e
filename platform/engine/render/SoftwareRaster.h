#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image/Image.h"
#include "engine/scene/Color.h"

namespace engine::raster {

// The renderer's own pixel loops for what most frames are made of: solid and gradient
// rectangles, and unrotated pictures copied at their device size. They write ARGB8888 pixels
// (one 32-bit word each, 0xAARRGGBB) and blend exactly as the SDL software renderer does
// (rgb = src·a + dst·(1 − a), a = a + dst·(1 − a)), with the source premultiplied.

// A rectangle of pixels: [x, x + w) × [y, y + h).
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool isEmpty() const { return w <= 0 || h <= 0; }
    PixelRect intersect(const PixelRect& o) const;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect unite(const PixelRect& o) const;
    bool operator==(const PixelRect& o) const = default;
};

// A target to draw into: rows of `pitch` bytes.
struct Surface {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;

    uint32_t* row(int y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                           static_cast<std::ptrdiff_t>(y) * pitch);
    }
};

// A picture premultiplied and scaled to the pixels it covers, with the runs of each row that
// are not fully transparent, so that copying it skips transparent pixels and copies opaque
// runs as they are. A picture whose visible pixels all have one colour (text) keeps only
// that colour and an alpha byte a pixel, and is drawn from them to the same pixels.
struct PreparedPicture {
    struct Run {
        int start;
        int length;
        bool opaque;
    };
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // premultiplied, row by row; empty with `coverage`
    std::vector<uint8_t> coverage;  // alpha, row by row, of the one colour `color`
    uint32_t color = 0;             // 0xFFRRGGBB
    std::vector<Run> runs;
    std::vector<int> rowRuns;  // runs of row y: [rowRuns[y], rowRuns[y + 1])
    bool allOpaque = true;
    bool uniform = false;  // every pixel the same
};

// The `source` rectangle of `image` (straight RGBA) at `width` × `height` pixels; filtered
// (bilinear, on premultiplied values) or by nearest pixel when scaled. `recycled`, an earlier
// picture made at the same size (the previous picture of a video), lends its storage.
PreparedPicture prepare(const Image& image, const PixelRect& source, int width, int height,
                        bool linear, PreparedPicture recycled = {});

// `picture`, prepared at its own size, at `width` × `height` pixels: the same pixels as
// preparing its source at that size, without premultiplying the source again (a picture whose
// size changes every frame keeps one copy at its own size and scales that).
PreparedPicture scale(const PreparedPicture& picture, int width, int height, bool linear,
                      PreparedPicture recycled = {});

// Blends `picture` with its top-left at (x, y), inside `clip`, tinted by `tint` (rgb
// multiplies the colour, a the opacity).
void blit(const Surface& target, const PreparedPicture& picture, int x, int y,
          const PixelRect& clip, const Color4B& tint);

// Fills `rect` (already inside the target) with `color`: copied when opaque, else blended.
void fill(const Surface& target, const PixelRect& rect, const Color4B& color);

// Fills `rect` with the colours of its four corners (bottom-left, bottom-right, top-right,
// top-left of `area`, the unclipped rectangle), interpolated at each pixel's centre; only the
// part inside `clip` is drawn.
void fillGradient(const Surface& target, const PixelRect& area, const PixelRect& clip,
                  const Color4B corners[4]);

}  // namespace engine::raster
