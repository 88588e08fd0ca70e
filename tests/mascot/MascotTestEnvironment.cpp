#include "MascotTestEnvironment.h"

#include "api/ApiManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "mascot/KovoAnimationHelper.h"

namespace {

void dropPictures() {
    engine::TextureCache::getInstance().waitForAsyncLoads();
    engine::runPendingMainThreadTasks();
    KovoAnimationHelper::clearAnimationCache();
    engine::SpriteFrameCache::getInstance().removeSpriteFrames();
    engine::TextureCache::getInstance().removeAllTextures();
}

}  // namespace

void MascotTestEnvironment::SetUp() {
    ShellTestEnvironment::SetUp();
    buildBaseScene();
    dropPictures();
}

void MascotTestEnvironment::TearDown() {
    dropPictures();
    ShellTestEnvironment::TearDown();
}

void MascotTestEnvironment::finishAsyncLoads() {
    engine::TextureCache::getInstance().waitForAsyncLoads();
    engine::runPendingMainThreadTasks();
}

void MascotTestEnvironment::loadCourse(const std::string& key, const std::string& json) const {
    engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
    auto& files = engine::FileSystem::getInstance();
    const std::string folder = writablePath() + "current_user_data_cache/";
    files.createDirectory(folder);
    ASSERT_TRUE(files.writeStringToFile(json, folder + "level" + key + ".json"));
    ApiManager::getInstance()->requestCourse(
        key, [] {}, [] {}, false);
    ASSERT_FALSE(ApiManager::getInstance()->getCourseInfo(key).blocks.empty());
}
