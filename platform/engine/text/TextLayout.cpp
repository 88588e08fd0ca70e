/*
 * Breaks a text into lines that fit a width and paints those lines into a picture. layout()
 * measures with the font opened at the design size; render() opens it at that size times the scale
 * and places the lines already found, without breaking them again. It relies on the heights
 * layout() stored, so both need the same style. When the font cannot be opened, layout() returns
 * no lines and render() draws nothing.
 */
#include "engine/text/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/text/FontLibrary.h"

namespace engine {

namespace {

// Returns 0 for an empty text and also when measuring fails, so a text that cannot be measured
// counts as fitting.
float measure(TTF_Font* font, const std::string& text) {
    int w = 0;
    int h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) {
        return 0;
    }
    return static_cast<float>(w);
}

// Length of the UTF-8 letter starting at text[i].
size_t letterLength(const std::string& text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 0xD0, which starts many Cyrillic letters, shifted right by 5
    // is 6, so 2 bytes. Any other byte counts as one letter, which keeps the caller moving
    // forward.
    size_t n = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
    // A letter cut off at the end of the text must not reach past it.
    return std::min(n, text.size() - i);
}

std::string trimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Greedy breaking of one paragraph at `wrap` units.
void breakParagraph(TTF_Font* font, const std::string& paragraph, float wrap,
                    std::vector<TextLayout::Line>& out) {
    // An unwrapped paragraph keeps its trailing spaces, unlike the lines below. An empty one also
    // leaves here, as an empty line, so "a\n\nb" has three lines.
    if (wrap <= 0 || measure(font, paragraph) <= wrap) {
        out.push_back({paragraph, measure(font, paragraph)});
        return;
    }
    // `line` collects the pieces of the open line, and `i` is the first byte not yet placed.
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
        // The next piece: spaces with the word after them.
        size_t end = i;
        while (end < paragraph.size() && paragraph[end] == ' ') {
            ++end;
        }
        while (end < paragraph.size() && paragraph[end] != ' ') {
            ++end;
        }
        const std::string piece = paragraph.substr(i, end - i);
        // The joined text is measured rather than widths added up, since kerning and rounding can
        // make them differ. With a wrap of 100, if "one two" measures 80 and "one two three" 130,
        // "one two" goes out and "three" starts the next line.
        if (measure(font, line + piece) <= wrap) {
            line += piece;
            i = end;
            continue;
        }
        // The open line goes out first and the same word is tried again on an empty one; only a
        // word that fails there is broken up.
        if (!trimRight(line).empty()) {
            out.push_back({trimRight(line), measure(font, trimRight(line))});
            line.clear();
            // The word starts the next line without its leading spaces.
            while (i < paragraph.size() && paragraph[i] == ' ') {
                ++i;
            }
            continue;
        }
        // A word wider than the line: break it between letters.
        size_t start = i;
        while (start < end && paragraph[start] == ' ') {
            ++start;
        }
        std::string part;
        size_t k = start;
        while (k < end) {
            const size_t n = letterLength(paragraph, k);
            const std::string letter = paragraph.substr(k, n);
            // The first letter is taken even when it is wider than the wrap. Without that, `k`
            // would not advance and the outer loop would never end.
            if (!part.empty() && measure(font, part + letter) > wrap) {
                break;
            }
            part += letter;
            k += n;
        }
        // The word can fit after all, for instance when only its leading spaces made the piece too
        // wide; it then stays open for the words after it. Otherwise the full part goes out and
        // the rest comes round again from `k`.
        if (k >= end) {
            line = part;
        } else {
            out.push_back({part, measure(font, part)});
        }
        i = k;
    }
    // `out` also holds the lines of earlier paragraphs, so a blank remainder becomes a line only
    // when the text has none yet.
    if (!trimRight(line).empty() || out.empty()) {
        out.push_back({trimRight(line), measure(font, trimRight(line))});
    }
}

}  // namespace

TextLayout TextLayout::layout(const std::string& text, const TextStyle& style) {
    TextLayout result;
    TTF_Font* font = FontLibrary::getInstance().font(style.fontName, style.fontSize);
    if (!font) {
        // Without a font the label still takes up the dimensions it was given.
        result.size = style.dimensions;
        return result;
    }
    result.fontHeight = static_cast<float>(TTF_FontHeight(font));
    result.lineHeight =
        style.lineHeight > 0 ? style.lineHeight : static_cast<float>(TTF_FontLineSkip(font));
    size_t start = 0;
    // The test allows start to equal the size, so a text ending in "\n" gets an empty last line:
    // "a\n" has two lines.
    while (!text.empty() && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        breakParagraph(font, text.substr(start, end - start), style.dimensions.width, result.lines);
        start = end + 1;
    }
    float width = 0;
    for (const Line& line : result.lines) {
        width = std::max(width, line.width);
    }
    // The last line adds its font height, not a full step: three lines of height 30 with a step of
    // 36 take 30 + 2 * 36 = 102.
    const float blockHeight =
        result.lines.empty()
            ? 0
            : result.fontHeight + result.lineHeight * static_cast<float>(result.lines.size() - 1);
    // Set dimensions win even when the lines need more room.
    result.size =
        Size(style.dimensions.width > 0 ? style.dimensions.width : std::ceil(width),
             style.dimensions.height > 0 ? style.dimensions.height : std::ceil(blockHeight));
    return result;
}

Image TextLayout::render(const TextStyle& style, float scale, const Color3B& color) const {
    TTF_Font* font = FontLibrary::getInstance().font(style.fontName, style.fontSize * scale);
    // The font at the device's size rounds differently from the measured one: the picture
    // grows to hold the widest drawn line.
    int width = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    for (const Line& line : lines) {
        int w = 0;
        int h = 0;
        if (font && !line.text.empty() && TTF_SizeUTF8(font, line.text.c_str(), &w, &h) == 0) {
            width = std::max(width, w);
        }
    }
    const int height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    Image image(width, height);
    if (!font || lines.empty()) {
        return image;
    }
    // The same sum as in layout(), in design units. A block of 60 in a box of 100 starts at 20
    // when centred and at 40 at the bottom. A block taller than its box gives a negative top, and
    // the rows outside are skipped below.
    const float blockHeight = fontHeight + lineHeight * static_cast<float>(lines.size() - 1);
    float top = 0;
    if (style.vAlignment == TextVAlignment::CENTER) {
        top = (size.height - blockHeight) / 2;
    } else if (style.vAlignment == TextVAlignment::BOTTOM) {
        top = size.height - blockHeight;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.empty()) {
            continue;
        }
        // Drawn in white because only the alpha of the glyphs is used.
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> glyphs(
            TTF_RenderUTF8_Blended(font, lines[i].text.c_str(), SDL_Color{255, 255, 255, 255}),
            SDL_FreeSurface);
        if (!glyphs) {
            continue;
        }
        // RGBA32 means the byte order R, G, B, A on any processor, so the alpha is byte 3 of each
        // pixel.
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
            SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
        if (!rgba) {
            continue;
        }
        // In a picture 200 wide, a line of 150 leaves 50 free: x is 25 when centred and 50 at the
        // right.
        const float free = static_cast<float>(width - rgba->w);
        int x = 0;
        if (style.hAlignment == TextHAlignment::CENTER) {
            x = static_cast<int>(std::lround(free / 2));
        } else if (style.hAlignment == TextHAlignment::RIGHT) {
            x = static_cast<int>(free);
        }
        // Rounded once, after scaling the whole offset, so errors do not add up. With top 0, step
        // 18.3 and scale 1.5, the third line is at 54.9, so 55; rounding each step to 27 would
        // give 54.
        const int y =
            static_cast<int>(std::lround((top + lineHeight * static_cast<float>(i)) * scale));
        const auto* source = static_cast<const uint8_t*>(rgba->pixels);
        for (int row = 0; row < rgba->h; ++row) {
            const int ty = y + row;
            if (ty < 0 || ty >= height) {
                continue;
            }
            for (int column = 0; column < rgba->w; ++column) {
                const int tx = x + column;
                if (tx < 0 || tx >= width) {
                    continue;
                }
                // Surface rows may be padded, so they are stepped by the pitch and not by the
                // width.
                const uint8_t alpha = source[static_cast<size_t>(row) * rgba->pitch +
                                             static_cast<size_t>(column) * 4 + 3];
                uint8_t* target = image.pixel(tx, ty);
                target[0] = color.r;
                target[1] = color.g;
                target[2] = color.b;
                // Lines closer together than the font height overlap; taking the larger alpha
                // keeps a later line's empty pixels from erasing the one above.
                target[3] = std::max(target[3], alpha);
            }
        }
    }
    return image;
}

}  // namespace engine
