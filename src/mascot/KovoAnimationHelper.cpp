#include "mascot/KovoAnimationHelper.h"

#include <algorithm>

#include "engine/base/MainThread.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "ui/UiMetrics.h"

std::vector<std::string> KovoAnimationHelper::preloadList;

namespace {

constexpr int kSheetsPerAnimation = 3;

// Every animation the mascot plays, in the order they are preloaded.
constexpr const char* kPreloaded[] = {"_answ_cor_1",   "_answ_cor_2", "_answ_incor_1",
                                      "_answ_incor_2", "_idle_1",     "_idle",
                                      "_speak_1",      "_speak_2"};

// The key a sheet's picture is cached under. The sprite-frame cache keys the picture by its
// full path, so the preload uses the same key: the frames then take the preloaded picture
// instead of decoding it a second time.
std::string pictureKey(const std::string& base) {
    const std::string file = base + ".png";
    const std::string path = engine::FileSystem::getInstance().fullPathForFilename(file);
    return path.empty() ? file : path;
}

bool isListed(const std::vector<std::string>& list, const std::string& base) {
    return std::find(list.begin(), list.end(), base) != list.end();
}

}  // namespace

std::string KovoAnimationHelper::suffixFor(KovoAnimationType type) {
    switch (type) {
        case KovoAnimationLastKnowledge:
            return "3";
        case KovoAnimationTestLesson:
            return "2";
        case KovoAnimationOrdinary:
            break;
    }
    return "";
}

void KovoAnimationHelper::cacheAnimations(KovoAnimationType type) {
    ENGINE_ASSERT_MAIN_THREAD();
    clearAnimationCache();
    const std::string folder = UiMetrics::isLowres() ? "sd/" : "hd/";
    const std::string suffix = suffixFor(type);
    for (const char* name : kPreloaded) {
        cacheAnimation(name, suffix, folder);
    }
}

void KovoAnimationHelper::cacheAnimation(const std::string& name, const std::string& suffix,
                                         const std::string& folder) {
    ENGINE_ASSERT_MAIN_THREAD();
    for (int sheet = 0; sheet < kSheetsPerAnimation; ++sheet) {
        const std::string base =
            "animations/" + folder + "kovo" + suffix + name + "-" + std::to_string(sheet);
        const std::string key = pictureKey(base);
        preloadList.push_back(base);
        engine::TextureCache::getInstance().addImageAsync(
            key, [base, key](const engine::RefPtr<engine::Texture>&) {
                // Freed while it was loading: it must not stay cached.
                if (!isListed(preloadList, base)) {
                    engine::TextureCache::getInstance().removeTextureForKey(key);
                }
            });
    }
}

void KovoAnimationHelper::clearAnimationCache() {
    ENGINE_ASSERT_MAIN_THREAD();
    auto& frames = engine::SpriteFrameCache::getInstance();
    auto& textures = engine::TextureCache::getInstance();
    for (const std::string& base : preloadList) {
        frames.removeSpriteFramesFromFile(base + ".plist");
        textures.removeTextureForKey(pictureKey(base));
    }
    preloadList.clear();
    frames.removeUnusedSpriteFrames();
    textures.removeUnusedTextures();
}
