/*
 * Renders a text once, cuts the picture to its visible pixels and hands the same texture to later
 * requests with an equal key. entries_ finds a picture by key, ages_ orders the keys by use, and
 * pixels_ sums the sizes of the stored textures; the three must change together. A label holds its
 * own reference to the texture, so an evicted picture lives on while it is shown.
 */
#include "engine/text/LabelTextureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/MainThread.h"

namespace engine {

namespace {

// Whatever changes the pixels must be in the key, or two different pictures would share an entry.
// White "Hi" in SegoeUI 24 at scale 2, with the other fields at their defaults, gives
// "SegoeUI|24|0|0|0|0|0|2|255,255,255|Hi".
std::string keyFor(const std::string& text, const TextStyle& style, float scale,
                   const Color3B& color) {
    char numbers[192];
    std::snprintf(numbers, sizeof numbers, "%g|%g|%g|%d|%d|%g|%g|%d,%d,%d|", style.fontSize,
                  style.dimensions.width, style.dimensions.height,
                  static_cast<int>(style.hAlignment), static_cast<int>(style.vAlignment),
                  style.lineHeight, scale, color.r, color.g, color.b);
    return style.fontName + '|' + numbers + text;
}

size_t pixelsOf(const Texture& texture) {
    return static_cast<size_t>(texture.getPixelsWide()) * texture.getPixelsHigh();
}

// The picture cut down to the pixels that are not fully transparent.
LabelPicture cropToInk(Image image) {
    // The bounds start inside out, so the first visible pixel sets all four, and maxX stays -1
    // when there is none.
    int minX = image.width;
    int minY = image.height;
    int maxX = -1;
    int maxY = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, y)[3] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    LabelPicture picture;
    picture.fullWidth = image.width;
    picture.fullHeight = image.height;
    // A text of spaces still gets a texture, so it is cached and not taken for a failed rendering.
    if (maxX < 0) {
        picture.texture = Texture::create(Image(1, 1));
        return picture;
    }
    // The bounds are inclusive: ink in columns 3 to 10 is 8 pixels wide.
    Image ink(maxX - minX + 1, maxY - minY + 1);
    for (int y = 0; y < ink.height; ++y) {
        std::memcpy(ink.pixel(0, y), image.pixel(minX, minY + y),
                    static_cast<size_t>(ink.width) * 4);
    }
    picture.left = minX;
    picture.top = minY;
    picture.texture = Texture::create(std::move(ink));
    return picture;
}

}  // namespace

LabelTextureCache& LabelTextureCache::getInstance() {
    static LabelTextureCache cache;
    return cache;
}

LabelPicture LabelTextureCache::pictureFor(const std::string& text, const TextStyle& style,
                                           const TextLayout& layout, float scale,
                                           const Color3B& color) {
    ENGINE_ASSERT_MAIN_THREAD();
    const std::string key = keyFor(text, style, scale, color);
    if (auto found = entries_.find(key); found != entries_.end()) {
        // Splicing moves the list node without copying it, so the iterator kept in the entry stays
        // valid.
        ages_.splice(ages_.begin(), ages_, found->second.age);
        return found->second.picture;
    }
    LabelPicture picture = cropToInk(layout.render(style, scale, color));
    // Failures are not stored; the next request tries again.
    if (!picture.texture) {
        return {};
    }
    ages_.push_front(key);
    entries_[key] = {picture, ages_.begin()};
    pixels_ += pixelsOf(*picture.texture);
    // The newest picture stays even when it alone exceeds the budget. With a budget of 100, adding
    // 50 to a stored 60 makes 110, so the 60 goes and 50 remain. The size is subtracted before the
    // erase, which drops the texture it is read from.
    while (pixels_ > budget_ && ages_.size() > 1) {
        auto oldest = entries_.find(ages_.back());
        pixels_ -= pixelsOf(*oldest->second.picture.texture);
        entries_.erase(oldest);
        ages_.pop_back();
    }
    return picture;
}

void LabelTextureCache::clear() {
    entries_.clear();
    ages_.clear();
    pixels_ = 0;
}

}  // namespace engine
