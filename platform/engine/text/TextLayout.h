#pragma once

#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/scene/Color.h"
#include "engine/scene/Geometry.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// What a label shows and how: the input of a layout.
struct TextStyle {
    std::string fontName = "SegoeUI";  // system font name or font file
    float fontSize = 24;               // design units (pixels at scale 1)
    Size dimensions;                   // 0 width: no wrapping; 0 height: as high as the lines
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    float lineHeight = 0;  // distance between baselines; 0: the font's own
    bool operator==(const TextStyle&) const = default;
};

// Text broken into lines with the real font: measured in design units. Main thread.
//
// Lines break at "\n", and where a wrap width is set, between words (a word wider than the
// width is broken between letters). UTF-8 throughout, so Cyrillic measures as drawn.
struct TextLayout {
    struct Line {
        std::string text;
        float width = 0;
    };
    std::vector<Line> lines;
    Size size;             // the label's content size
    float lineHeight = 0;  // between baselines
    float fontHeight = 0;  // one line's height

    static TextLayout layout(const std::string& text, const TextStyle& style);
    // The lines drawn in `color` with their alpha into a picture of size × `scale` pixels
    // (wider when a line drawn at that scale needs more room).
    Image render(const TextStyle& style, float scale, const Color3B& color) const;
};

}  // namespace engine
