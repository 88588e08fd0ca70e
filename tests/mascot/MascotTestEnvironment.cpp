/*
 * Gives each mascot test empty picture caches and supplies helpers to load a course and to measure
 * a frame. The caches are shared by the whole process, so they are emptied on both sides of a
 * test.
 */
#include "MascotTestEnvironment.h"

#include <algorithm>

#include "api/ApiManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "mascot/KovoAnimationHelper.h"

namespace {

// Loads still under way must finish, and the tasks they posted must run, before anything is
// cleared; otherwise a late one could put a picture back into a cache just emptied.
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
    // Comes after the base scene is built, so pictures loaded while building it go as well.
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
    // The file must be in place before the request, as the course is checked right after it
    // without any wait. Key "class1" gives levelclass1.json.
    ASSERT_TRUE(files.writeStringToFile(json, folder + "level" + key + ".json"));
    ApiManager::getInstance()->requestCourse(
        key, [] {}, [] {}, false);
    ASSERT_FALSE(ApiManager::getInstance()->getCourseInfo(key).blocks.empty());
}

int MascotTestEnvironment::pixelsOtherThan(const engine::Image& frame, const engine::Rect& world,
                                           const engine::Color3B& colour) const {
    const float scale = renderer()->getDesignScale();
    const auto column = [&](float x) { return static_cast<int>(x * scale); };
    // World y grows upwards and image rows downwards, hence the flip. With scale 0.5 and a frame
    // 1000 high, y from 100 to 300 covers rows 849 to 949.
    const auto row = [&](float y) { return frame.height - 1 - static_cast<int>(y * scale); };
    int count = 0;
    for (int y = std::max(0, row(world.getMaxY()));
         y <= std::min(frame.height - 1, row(world.getMinY())); ++y) {
        for (int x = std::max(0, column(world.getMinX()));
             x < std::min(frame.width, column(world.getMaxX())); ++x) {
            const uint8_t* p = frame.pixel(x, y);
            count += engine::Color3B(p[0], p[1], p[2]) == colour ? 0 : 1;
        }
    }
    return count;
}
