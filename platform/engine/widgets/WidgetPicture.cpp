/*
 * Picks the sprite factory by the type of name given, and stops an empty name before any lookup.
 */
#include "engine/widgets/WidgetPicture.h"

namespace engine {

RefPtr<Scale9Sprite> loadWidgetPicture(const std::string& name, TextureResType type) {
    if (name.empty()) {
        return nullptr;
    }
    return type == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(name)
                                         : Scale9Sprite::create(name);
}

}  // namespace engine
