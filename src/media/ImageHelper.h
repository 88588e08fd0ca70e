#pragma once

#include <string>

#include "engine/render/Sprite.h"

// Lesson pictures fetched on the calling thread and kept in the lesson cache. Blocks while it
// fetches; pictures are small and fetched at most once per lesson. Main thread.
class ImageHelper {
public:
    // The stored picture's path, fetching and storing it first when needed; "" when the URL is
    // empty or the picture cannot be fetched.
    static std::string downloadImageSync(int lessonId, const std::string& url);
    // A sprite of the lesson picture: empty for an empty URL, the transparent placeholder
    // "res/alphaPixel.png" when the picture cannot be had; a stored copy that does not decode
    // is deleted, so that the next use fetches it again.
    static engine::RefPtr<engine::Sprite> getSpriteSync(int lessonId, const std::string& url);
};
