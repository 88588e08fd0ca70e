#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"
#include "engine/text/TextLayout.h"

namespace engine {

// A rendered text: the picture cropped to its ink (drawing skips the empty margins), and
// where that crop sits in the whole text box, in pixels from its top-left corner.
struct LabelPicture {
    RefPtr<Texture> texture;
    int left = 0;
    int top = 0;
    int fullWidth = 0;
    int fullHeight = 0;
};

// Rendered text pictures, so that a label drawn again (or a second label with the same text
// and style) does not render its glyphs again. Least recently used entries go first once the
// pixel budget is exceeded. Process-wide; main thread.
class LabelTextureCache {
public:
    static LabelTextureCache& getInstance();

    // The picture for `text` in `style` and `color` at `scale` pixels per unit; rendered when
    // missing. The colour is part of the picture: drawing it untinted is the fast path.
    // Empty (no texture) when nothing could be rendered.
    LabelPicture pictureFor(const std::string& text, const TextStyle& style,
                            const TextLayout& layout, float scale, const Color3B& color);
    void clear();
    size_t size() const { return entries_.size(); }
    // Budget in pixels (4 bytes each); 16 M pixels by default.
    void setPixelBudget(size_t pixels) { budget_ = pixels; }

private:
    LabelTextureCache() = default;
    struct Entry {
        LabelPicture picture;
        std::list<std::string>::iterator age;
    };

    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> ages_;  // most recent first
    size_t pixels_ = 0;
    size_t budget_ = 16u << 20;
};

}  // namespace engine
