#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/render/Sprite.h"

// Pictures that live on the server (user photos, lesson pictures), shown through a placeholder
// that is returned at once and filled when the picture is there: from the texture cache (keyed
// by the URL), from the disk cache "pics_cache/<MurmurHash2 of the URL>" under the writable
// path, or from the network. Main thread.
class RemotePicture {
public:
    using Loaded = std::function<void(engine::Sprite* picture)>;
    using Data = std::function<void(const char* bytes, size_t length)>;

    // An empty sprite of `size` anchored at its top-left corner. The picture, once there, is
    // its child "downloaded_sprite", pinned at `anchor` of the box and scaled to fit it;
    // `onLoaded` gets it. `onData` gets the raw bytes of a picture that came from the network.
    static engine::RefPtr<engine::Sprite> getSpriteFromURL(const std::string& url,
                                                           const engine::Size& size,
                                                           Loaded onLoaded,
                                                           const engine::Vec2& anchor, Data onData);

    // Where the disk copy of `url` lives.
    static std::string cacheFilePath(const std::string& url);
};
