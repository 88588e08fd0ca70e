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

}  // namespace engine::raster
