/*
 * Runs the app's screens for benchmarks with time moved by hand. The constructor points
 * process-wide singletons at a temporary folder, fills them with courses, registers the screens
 * and creates a renderer; after that each frame advances the clock, runs the director and draws
 * the main scene. Because that state belongs to the whole process, two shells must not be alive at
 * once, and the destructor resets it for the next one.
 */
#include "CatalogueShell.h"

#include <unistd.h>

#include <string>

#include "../api/CourseDocument.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "progress/LessonHelper.h"
#include "screens/ScreenRegistry.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kThemes = 50;

}  // namespace

CatalogueShell::CatalogueShell() : clock_(std::make_shared<engine::ManualClock>()) {
    engine::setLogToStderr(false);
    engine::setMainThread();
    engine::Director& director = engine::Director::getInstance();
    director.reset();
    // The director shares this clock with the shell, so advancing it in frame() is what moves
    // engine time.
    director.setClock(clock_);
    director.setDeviceProfile(engine::DeviceProfile::phone());
    folder_ = std::filesystem::temp_directory_path() /
              ("zintra-bench-catalogue-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_ / "current_user_data_cache");
    auto& files = engine::FileSystem::getInstance();
    files.setWritablePath(folder_.string() + "/");
    files.setResourceRoot(ZINTRA_BINARY_DIR "/resources/");
    files.setSearchPaths({"assets", "login_res"});
    // Written before ApiManager is recreated below, so the user file already exists when the new
    // instance starts.
    files.writeStringToFile("{\"ID\":7}",
                            folder_.string() + "/current_user_data_cache/user_data.json");
    engine::SettingsStore::destroyInstance();
    engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
    ApiManager::destroyInstance();
    ApiManager* api = ApiManager::getInstance();
    std::string list = "[";
    for (const char* key : {"bench", "class1", "travel"}) {
        // The text starts as "[", of size 1, so the first object gets no comma and the later ones
        // do.
        list += std::string(list.size() > 1 ? "," : "") + "{\"key\":\"" + key +
                "\",\"name_ru\":\"Английский для начинающих\",\"short_desc\":\"Первые "
                "шаги в английском: <c2>приветствия</c2>, глагол <c2>to be</c2>.\","
                "\"lessons\":9,\"atoms\":31,\"tests\":71,\"hours\":3,\"progress\":40}";
    }
    api->saveCourseListData(list + "]");
    api->requestCourseList([] {}, [] {});
    // 50 themes of 5 lessons make ids 1 to 250, the fifth lesson of each theme being its exam.
    api->saveCourseData(makeCourseDocument(kThemes, 5), "bench");
    api->requestCourse(
        "bench", [] {}, [] {});
    LessonHelper::setCurrentCourseKEY("bench");

    ScreenConfig::initScreenParameters();
    ScreenRegistry::registerAll();
    SceneManager::initBaseScene();
    // The design scale is read after the device profile and the screen parameters have been set.
    renderer_ = engine::Renderer::create(1080, 1920, director.getDesignScale());
}

// Scenes go first, while the singletons they may use still exist; the folder is removed last,
// after the stores working in it are gone.
CatalogueShell::~CatalogueShell() {
    SceneManager::reset();
    engine::HttpClient::destroyInstance();
    ApiManager::destroyInstance();
    engine::SettingsStore::destroyInstance();
    engine::Director::getInstance().reset();
    auto& files = engine::FileSystem::getInstance();
    files.setSearchPaths({});
    files.setResourceRoot("");
    files.setWritablePath("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    engine::setLogToStderr(true);
}

void CatalogueShell::frame() {
    // The clock moves before the loop runs, so each frame sees exactly 1/60 s pass however long
    // drawing takes: 30 frames are 0.5 s of animation.
    clock_->advance(kFrame);
    engine::Director::getInstance().mainLoop();
    renderer_->renderScene(*SceneManager::getMainScene(), {255, 255, 255, 255});
}

void CatalogueShell::frames(int count) {
    for (int i = 0; i < count; ++i) {
        frame();
    }
}

void CatalogueShell::forgetPreviousFrame() {
    // Uses the same white as the background in frame().
    renderer_->clear({255, 255, 255, 255});
}
