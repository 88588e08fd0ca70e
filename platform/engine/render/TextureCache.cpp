/*
 * Maps string keys to textures, decoding pictures either at once or on one worker thread per
 * asynchronous load. The map is touched only on the main thread: a worker decodes into its own
 * image and posts a task that does the caching. The mutex guards just the list of loads and their
 * finished flags.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    return cache;
}

TextureCache::~TextureCache() {
    // Destroying a std::thread that is still joinable ends the program, and the workers lock this
    // object's mutex.
    waitForAsyncLoads();
}

RefPtr<Texture> TextureCache::addImage(const std::string& fileName) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (auto found = textures_.find(fileName); found != textures_.end()) {
        // The key is the name as passed, so one file asked for under two spellings is decoded and
        // kept twice.
        return found->second;
    }
    const std::string path = FileSystem::getInstance().fullPathForFilename(fileName);
    if (path.empty()) {
        logf("TextureCache: no picture %s", fileName.c_str());
        return nullptr;
    }
    Image image;
    if (!ImageCodec::decodeFile(path, image)) {
        return nullptr;
    }
    return addImage(std::move(image), fileName);
}

RefPtr<Texture> TextureCache::addImage(Image image, const std::string& key) {
    ENGINE_ASSERT_MAIN_THREAD();
    RefPtr<Texture> texture = Texture::create(std::move(image));
    if (texture) {
        textures_[key] = texture;
    }
    return texture;
}

void TextureCache::addImageAsync(const std::string& fileName, LoadedCallback done) {
    ENGINE_ASSERT_MAIN_THREAD();
    reapFinishedLoads();
    if (auto cached = getTextureForKey(fileName)) {
        // Posted rather than called directly, so a cached picture reaches the callback by the same
        // route as a loaded one.
        runOnMainThread([cached, done = std::move(done)] {
            if (done) {
                done(cached);
            }
        });
        return;
    }
    const std::string path = FileSystem::getInstance().fullPathForFilename(fileName);
    auto finished = std::make_shared<bool>(false);
    std::thread worker([this, path, fileName, finished, done = std::move(done)]() mutable {
        auto image = std::make_shared<Image>();
        const bool decoded = !path.empty() && ImageCodec::decodeFile(path, *image);
        if (path.empty()) {
            logf("TextureCache: no picture %s", fileName.c_str());
        }
        runOnMainThread([this, decoded, image, fileName, done = std::move(done)] {
            RefPtr<Texture> texture;
            if (decoded) {
                // Two loads of one name can overlap; the later one hands over the texture already
                // cached and drops its own pixels.
                texture = getTextureForKey(fileName);
                if (!texture) {
                    texture = addImage(std::move(*image), fileName);
                }
            }
            if (done) {
                done(texture);
            }
        });
        // Set last, so a worker seen as finished has only to release the lock and return, and
        // joining it is brief.
        std::lock_guard<std::mutex> lock(mutex_);
        *finished = true;
    });
    std::lock_guard<std::mutex> lock(mutex_);
    loads_.push_back({std::move(worker), finished});
}

void TextureCache::reapFinishedLoads() {
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = loads_.begin(); it != loads_.end();) {
            if (*it->finished) {
                done.push_back(std::move(it->worker));
                it = loads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& worker : done) {
        worker.join();
    }
}

void TextureCache::waitForAsyncLoads() {
    std::vector<AsyncLoad> loads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is taken out under the lock but joined without it: a worker needs the mutex to
        // set its flag, so joining while holding it would deadlock.
        loads.swap(loads_);
    }
    for (AsyncLoad& load : loads) {
        load.worker.join();
    }
}

RefPtr<Texture> TextureCache::getTextureForKey(const std::string& key) const {
    auto found = textures_.find(key);
    return found == textures_.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    textures_.erase(key);
}

void TextureCache::removeTexture(const Texture* texture) {
    std::erase_if(textures_, [texture](const auto& entry) { return entry.second == texture; });
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 is the map's own reference.
    std::erase_if(textures_,
                  [](const auto& entry) { return entry.second->getReferenceCount() == 1; });
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine
