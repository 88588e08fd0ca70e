#pragma once

#include <string>

#include "engine/render/Scale9Sprite.h"

namespace engine {

// Where a widget's picture names are looked up.
enum class TextureResType {
    LOCAL,  // a picture file through the search paths
    PLIST,  // a frame of the sprite-frame cache
};

// A widget's picture by name; null when the name is empty or nothing of that name exists.
RefPtr<Scale9Sprite> loadWidgetPicture(const std::string& name, TextureResType type);

}  // namespace engine
