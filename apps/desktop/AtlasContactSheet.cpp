/*
 * Draws a set of picture files as one large labelled PNG. save() works in passes that depend on
 * each other: it decodes the pictures, derives the column widths from their shapes, places
 * headings and cells, and only then knows the canvas size and can paint and encode. All decoded
 * pictures stay in memory until the sheet is written. Painting goes from back to front,
 * background, cell, frame, thumbnail, text, because fill and drawScaled overwrite what lies
 * beneath while drawText blends into it.
 */
#include "AtlasContactSheet.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/text/TextLayout.h"

namespace {

constexpr int kThumbHeight = 400;  // pixels; every thumbnail of the sheet is this high
// Used between the thumbnails of a cell and also between neighbouring cells and rows.
constexpr int kThumbGap = 12;
constexpr int kCellPadding = 16;
constexpr int kNameHeight = 76;  // room under the thumbnails for two lines of the name
constexpr int kCellsPerRow = 5;
constexpr int kMargin = 40;
constexpr int kHeadingHeight = 96;
constexpr float kNameSize = 26;
constexpr float kHeadingSize = 44;
constexpr uint8_t kBackground[3] = {236, 238, 240};
constexpr uint8_t kCellColour[3] = {255, 255, 255};
constexpr uint8_t kFrameColour[3] = {190, 194, 198};
constexpr uint8_t kMissingColour[3] = {214, 216, 219};

// Width ÷ height of a device's pictures when none of them decodes.
float defaultAspect(const std::string& device) {
    // At the thumbnail height of 400 pixels these give columns 300 and 225 pixels wide. A device
    // with another name gets the phone's shape.
    return device == "tablet" ? 1536.0f / 2048.0f : 1080.0f / 1920.0f;
}

// Paints an opaque rectangle, cut to the canvas first, so a rectangle partly or wholly outside is
// allowed.
void fill(engine::Image& canvas, int x, int y, int w, int h, const uint8_t colour[3]) {
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(canvas.width, x + w);
    const int y1 = std::min(canvas.height, y + h);
    for (int row = y0; row < y1; ++row) {
        for (int col = x0; col < x1; ++col) {
            uint8_t* p = canvas.pixel(col, row);
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = 255;
        }
    }
}

// `source` reduced to w × h by averaging the source pixels each target pixel covers.
void drawScaled(engine::Image& canvas, const engine::Image& source, int x, int y, int w, int h) {
    for (int ty = 0; ty < h; ++ty) {
        // Neighbouring target rows cover adjoining source rows without gap or overlap: 1920 rows
        // reduced to 400 give rows 0 to 3 for the first and 4 to 8 for the second. The end is at
        // least one past the start, so a source smaller than the target still yields a pixel and
        // count is never zero.
        const int sy0 = ty * source.height / h;
        const int sy1 = std::max(sy0 + 1, (ty + 1) * source.height / h);
        for (int tx = 0; tx < w; ++tx) {
            const int sx0 = tx * source.width / w;
            const int sx1 = std::max(sx0 + 1, (tx + 1) * source.width / w);
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy) {
                const uint8_t* s = source.pixel(sx0, sy);
                for (int sx = sx0; sx < sx1; ++sx, s += 4) {
                    sum[0] += s[0];
                    sum[1] += s[1];
                    sum[2] += s[2];
                }
            }
            const uint32_t count = static_cast<uint32_t>((sy1 - sy0) * (sx1 - sx0));
            if (x + tx < 0 || x + tx >= canvas.width || y + ty < 0 || y + ty >= canvas.height) {
                continue;
            }
            uint8_t* p = canvas.pixel(x + tx, y + ty);
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<uint8_t>(sum[c] / count);
            }
            p[3] = 255;
        }
    }
}

// Text laid out and rasterised by the engine's text layer, blended in at (x, y) (its top
// left), centred in `width` when `centred`; returns the height it took.
int drawText(engine::Image& canvas, const std::string& text, const std::string& font, float size,
             int x, int y, int width, bool centred, const engine::Color3B& colour) {
    engine::TextStyle style;
    style.fontName = font;
    style.fontSize = size;
    // Only the width is set here; the height returned to the caller is that of the rendered glyph
    // image.
    style.dimensions = engine::Size(static_cast<float>(width), 0);
    style.hAlignment = centred ? engine::TextHAlignment::CENTER : engine::TextHAlignment::LEFT;
    const engine::TextLayout layout = engine::TextLayout::layout(text, style);
    const engine::Image glyphs = layout.render(style, 1.0f, colour);
    for (int row = 0; row < glyphs.height; ++row) {
        for (int col = 0; col < glyphs.width; ++col) {
            const int cx = x + col;
            const int cy = y + row;
            if (cx < 0 || cx >= canvas.width || cy < 0 || cy >= canvas.height) {
                continue;
            }
            const uint8_t* g = glyphs.pixel(col, row);
            uint8_t* p = canvas.pixel(cx, cy);
            for (int c = 0; c < 3; ++c) {
                // Weighs the glyph's colour by its alpha against what is already there: glyph 40
                // at alpha 128 over 255 gives 147. The canvas's own alpha is left alone, which
                // relies on an earlier fill having made it 255.
                p[c] = static_cast<uint8_t>((g[c] * g[3] + p[c] * (255 - g[3])) / 255);
            }
        }
    }
    return glyphs.height;
}

}  // namespace

AtlasContactSheet::AtlasContactSheet(std::vector<std::string> devices)
    : devices_(std::move(devices)) {}

void AtlasContactSheet::add(Cell cell) {
    // Gives the cell exactly one path per device column, so save() can index by device: missing
    // paths become empty and surplus ones are dropped.
    cell.pictures.resize(devices_.size());
    cells_.push_back(std::move(cell));
}

bool AtlasContactSheet::save(const std::string& path) const {
    if (cells_.empty() || devices_.empty()) {
        engine::logf("Atlas: nothing to put on the contact sheet %s", path.c_str());
        return false;
    }
    // Each device column is as wide as its pictures are at the thumbnail height.
    std::vector<std::vector<engine::Image>> pictures(cells_.size());
    // Zero stands for a shape not known yet.
    std::vector<float> aspect(devices_.size(), 0);
    for (size_t i = 0; i < cells_.size(); ++i) {
        pictures[i].resize(devices_.size());
        for (size_t d = 0; d < devices_.size(); ++d) {
            const std::string& file = cells_[i].pictures[d];
            // decodeFile stands before the aspect test on purpose: later pictures must still be
            // decoded once the column's shape is known. The first picture that decodes sets the
            // shape, and others in that column are stretched to it.
            if (!file.empty() && engine::ImageCodec::decodeFile(file, pictures[i][d]) &&
                aspect[d] == 0 && !pictures[i][d].isEmpty()) {
                aspect[d] = static_cast<float>(pictures[i][d].width) /
                            static_cast<float>(pictures[i][d].height);
            }
        }
    }
    std::vector<int> thumbWidth(devices_.size());
    // Starts one gap short because the loop adds a gap after the last column too. With columns of
    // 225 and 300 pixels this comes to 20 + 237 + 312 = 569, which is padding, 225, gap, 300,
    // padding.
    int cellWidth = 2 * kCellPadding - kThumbGap;
    for (size_t d = 0; d < devices_.size(); ++d) {
        const float a = aspect[d] > 0 ? aspect[d] : defaultAspect(devices_[d]);
        thumbWidth[d] = static_cast<int>(static_cast<float>(kThumbHeight) * a + 0.5f);
        cellWidth += thumbWidth[d] + kThumbGap;
    }
    const int cellHeight = 2 * kCellPadding + kThumbHeight + kNameHeight;

    // Rows: a heading whenever the group changes, then its cells, kCellsPerRow a row.
    struct Placed {
        size_t cell;
        int x, y;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, int>> headings;  // text, y
    int y = kMargin;
    int column = kCellsPerRow;
    std::string group;
    for (size_t i = 0; i < cells_.size(); ++i) {
        // The test for the first cell covers a first group with an empty name, which would equal
        // the initial value of group. Cells of one group must follow one another; a group that
        // comes back later gets a second heading.
        if (i == 0 || cells_[i].group != group) {
            if (i != 0) {
                // y is the top of the current row, so that row has to be stepped over before the
                // heading goes in. The first heading lies at 40 and its row at 136; with cells 508
                // high, the next row or heading comes at 656.
                y += cellHeight + kThumbGap;
            }
            group = cells_[i].group;
            headings.emplace_back(group, y);
            y += kHeadingHeight;
            column = 0;
        } else if (column == kCellsPerRow) {
            y += cellHeight + kThumbGap;
            column = 0;
        }
        placed.push_back({i, kMargin + column * (cellWidth + kThumbGap), y});
        ++column;
    }
    // The width is that of a full row even when no row is full: 80 + 5 * 569 + 4 * 12 = 2973 for
    // the widths above.
    const int width = 2 * kMargin + kCellsPerRow * cellWidth + (kCellsPerRow - 1) * kThumbGap;
    // y still points at the top of the last row, hence one more cell height.
    const int height = y + cellHeight + kMargin;

    engine::Image canvas(width, height);
    fill(canvas, 0, 0, width, height, kBackground);
    std::string devicesLine;
    for (const std::string& device : devices_) {
        devicesLine += (devicesLine.empty() ? "" : " | ") + device;
    }
    for (const auto& [text, top] : headings) {
        drawText(canvas, text + "   (" + devicesLine + ")", "SegoeUI-Bold", kHeadingSize, kMargin,
                 top + 18, width - 2 * kMargin, false, {40, 44, 52});
    }
    for (const Placed& p : placed) {
        const Cell& cell = cells_[p.cell];
        fill(canvas, p.x, p.y, cellWidth, cellHeight, kCellColour);
        int x = p.x + kCellPadding;
        const int top = p.y + kCellPadding;
        for (size_t d = 0; d < devices_.size(); ++d) {
            const engine::Image& picture = pictures[p.cell][d];
            // One pixel larger on each side than the thumbnail painted over it, which leaves a
            // thin border showing.
            fill(canvas, x - 1, top - 1, thumbWidth[d] + 2, kThumbHeight + 2, kFrameColour);
            if (picture.isEmpty()) {
                fill(canvas, x, top, thumbWidth[d], kThumbHeight, kMissingColour);
                drawText(canvas, "not reached", "SegoeUI-Bold", kNameSize, x,
                         top + kThumbHeight / 2 - 18, thumbWidth[d], true, {190, 30, 30});
            } else {
                drawScaled(canvas, picture, x, top, thumbWidth[d], kThumbHeight);
            }
            x += thumbWidth[d] + kThumbGap;
        }
        drawText(canvas, cell.name, "SegoeUI", kNameSize, p.x + kCellPadding,
                 top + kThumbHeight + 8, cellWidth - 2 * kCellPadding, true, {40, 40, 40});
    }
    if (!engine::ImageCodec::save(canvas, path, engine::ImageFormat::Png, false)) {
        engine::logf("Atlas: cannot write the contact sheet %s", path.c_str());
        return false;
    }
    engine::logf("Atlas: contact sheet %s (%dx%d, %zu entries)", path.c_str(), width, height,
                 cells_.size());
    return true;
}
