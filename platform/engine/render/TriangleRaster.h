#pragma once

#include "engine/render/SoftwareRaster.h"
#include "engine/scene/Color.h"
#include "engine/scene/Geometry.h"

namespace engine::raster {

// One-colour triangles (the shapes of a `DrawNode`) drawn row by row as spans, to the same
// pixels the SDL software renderer gives them, at a fraction of its cost (it blends each
// triangle through a temporary surface of its bounding box):
// - corners are cut to whole pixels toward zero (-0.7 becomes 0, 3.9 becomes 3);
// - a pixel is drawn when its centre lies inside, or on a top or left edge (the top-left rule,
//   so that triangles sharing an edge never both draw its pixels);
// - blended, every channel becomes (s·a >> 8) + (d·(255 − a) >> 8), alpha with s = 255; an
//   opaque colour is copied, a transparent one draws nothing.
// The loops are plain C++ the compiler widens, so every processor gets the same pixels.

// `corners` in surface pixels (x right, y down); only pixels inside `clip` and the target
// change. `blend` false copies the colour, alpha included.
void fillTriangle(const Surface& target, const PixelRect& clip, const Vec2 corners[3],
                  const Color4B& color, bool blend);

// The fan of triangles (corners[0], corners[i], corners[i + 1]) of a polygon (a shape's
// circle, rounded corner or filled outline), to the pixels `fillTriangle` gives it triangle by
// triangle, row by row between the polygon's edges instead of every triangle's rows. False,
// with nothing drawn, unless every triangle of the fan, its corners cut to whole pixels, turns
// the same way, none flat, and the fan sweeps less than half a turn (its triangles then meet
// edge to edge round the first corner, each pixel in at most one); the caller then draws the
// triangles one by one.
bool fillFan(const Surface& target, const PixelRect& clip, const Vec2* corners, size_t count,
             const Color4B& color, bool blend);

}  // namespace engine::raster
