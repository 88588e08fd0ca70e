#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Texture.h"

namespace engine {

// Every texture the app loaded, keyed by a string (the resource name for pictures from files).
// Process-wide; main thread, except the decoding of asynchronous loads (worker threads).
//
// Holding a texture in the cache keeps it alive; `removeUnusedTextures` drops those nobody
// else holds.
class TextureCache {
public:
    using LoadedCallback = std::function<void(const RefPtr<Texture>&)>;

    static TextureCache& getInstance();
    ~TextureCache();

    // The cached texture for `fileName` (a resource name found through the search paths, or a
    // full path), decoding it on first use. Null, with a log line, when it cannot be found or
    // decoded.
    RefPtr<Texture> addImage(const std::string& fileName);
    // Decodes `image` into a texture kept under `key`; an existing entry is replaced.
    RefPtr<Texture> addImage(Image image, const std::string& key);
    // Decodes on a worker thread, then caches and calls `done` on the main thread (with null
    // when the picture could not be loaded). A cached texture is handed over in a later frame.
    void addImageAsync(const std::string& fileName, LoadedCallback done);
    RefPtr<Texture> getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(const Texture* texture);
    // Drops every texture that only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t size() const { return textures_.size(); }
    // Waits for the worker threads of asynchronous loads (their results still come as tasks).
    void waitForAsyncLoads();

private:
    TextureCache() = default;
    void reapFinishedLoads();

    std::map<std::string, RefPtr<Texture>> textures_;
    struct AsyncLoad {
        std::thread worker;
        std::shared_ptr<bool> finished;  // written by the worker under mutex_
    };
    std::mutex mutex_;
    std::vector<AsyncLoad> loads_;
};

}  // namespace engine
