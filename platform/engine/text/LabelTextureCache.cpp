#include "engine/text/LabelTextureCache.h"

#include <cstdio>

#include "engine/base/MainThread.h"

namespace engine {

namespace {

std::string keyFor(const std::string& text, const TextStyle& style, float scale) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%g|%g|%g|%d|%d|%g|%g|", style.fontSize,
                  style.dimensions.width, style.dimensions.height,
                  static_cast<int>(style.hAlignment), static_cast<int>(style.vAlignment),
                  style.lineHeight, scale);
    return style.fontName + '|' + numbers + text;
}

size_t pixelsOf(const Texture& texture) {
    return static_cast<size_t>(texture.getPixelsWide()) * texture.getPixelsHigh();
}

}  // namespace

LabelTextureCache& LabelTextureCache::getInstance() {
    static LabelTextureCache cache;
    return cache;
}

RefPtr<Texture> LabelTextureCache::textureFor(const std::string& text, const TextStyle& style,
                                              const TextLayout& layout, float scale) {
    ENGINE_ASSERT_MAIN_THREAD();
    const std::string key = keyFor(text, style, scale);
    if (auto found = entries_.find(key); found != entries_.end()) {
        ages_.splice(ages_.begin(), ages_, found->second.age);
        return found->second.texture;
    }
    RefPtr<Texture> texture = Texture::create(layout.render(style, scale));
    if (!texture) {
        return nullptr;
    }
    ages_.push_front(key);
    entries_[key] = {texture, ages_.begin()};
    pixels_ += pixelsOf(*texture);
    while (pixels_ > budget_ && ages_.size() > 1) {
        auto oldest = entries_.find(ages_.back());
        pixels_ -= pixelsOf(*oldest->second.texture);
        entries_.erase(oldest);
        ages_.pop_back();
    }
    return texture;
}

void LabelTextureCache::clear() {
    entries_.clear();
    ages_.clear();
    pixels_ = 0;
}

}  // namespace engine
