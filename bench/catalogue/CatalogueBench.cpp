// course_pager_frame: a frame of the course list while the pager animates between two pages
// with the scale effect, against a steady frame of the same screen.
// theme_list_open: building the theme list of a course of 50 themes and drawing its first
// frame (label pictures not cached), against a steady frame of the same list.
// Both run the real shell and screens headless on a phone, drawn by the software renderer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../api/CourseDocument.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "catalogue/CategoryList.h"
#include "catalogue/CourseListScene.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/LabelTextureCache.h"
#include "progress/LessonHelper.h"
#include "screens/ScreenRegistry.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kThemes = 50;
constexpr int kPageFrames = 30;  // one page animation (0.5 s)

// A signed-in app on a phone holding three courses, the first of 50 themes, with every screen
// registered; requests fail at once (no server).
class CatalogueShell {
public:
    CatalogueShell() : clock_(std::make_shared<engine::ManualClock>()) {
        engine::setLogToStderr(false);
        engine::setMainThread();
        engine::Director& director = engine::Director::getInstance();
        director.reset();
        director.setClock(clock_);
        director.setDeviceProfile(engine::DeviceProfile::phone());
        folder_ = std::filesystem::temp_directory_path() /
                  ("zintra-bench-catalogue-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "current_user_data_cache");
        auto& files = engine::FileSystem::getInstance();
        files.setWritablePath(folder_.string() + "/");
        files.setResourceRoot(ZINTRA_BINARY_DIR "/resources/");
        files.setSearchPaths({"assets", "login_res"});
        files.writeStringToFile("{\"ID\":7}",
                                folder_.string() + "/current_user_data_cache/user_data.json");
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
        ApiManager::destroyInstance();
        ApiManager* api = ApiManager::getInstance();
        std::string list = "[";
        for (const char* key : {"bench", "class1", "travel"}) {
            list += std::string(list.size() > 1 ? "," : "") + "{\"key\":\"" + key +
                    "\",\"name_ru\":\"Английский для начинающих\",\"short_desc\":\"Первые "
                    "шаги в английском: <c2>приветствия</c2>, глагол <c2>to be</c2>.\","
                    "\"lessons\":9,\"atoms\":31,\"tests\":71,\"hours\":3,\"progress\":40}";
        }
        api->saveCourseListData(list + "]");
        api->requestCourseList([] {}, [] {});
        api->saveCourseData(makeCourseDocument(kThemes, 5), "bench");
        api->requestCourse(
            "bench", [] {}, [] {});
        LessonHelper::setCurrentCourseKEY("bench");

        ScreenConfig::initScreenParameters();
        ScreenRegistry::registerAll();
        SceneManager::initBaseScene();
        renderer_ = engine::Renderer::create(1080, 1920, director.getDesignScale());
    }
    ~CatalogueShell() {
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
    CatalogueShell(const CatalogueShell&) = delete;
    CatalogueShell& operator=(const CatalogueShell&) = delete;

    // One frame of 1/60 s, drawn.
    void frame() {
        clock_->advance(kFrame);
        engine::Director::getInstance().mainLoop();
        renderer_->renderScene(*SceneManager::getMainScene(), {255, 255, 255, 255});
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

private:
    std::shared_ptr<engine::ManualClock> clock_;
    std::filesystem::path folder_;
    std::unique_ptr<engine::Renderer> renderer_;
};

void course_pager_frame_baseline(benchmark::State& state) {
    CatalogueShell shell;
    SceneManager::replaceScene(SceneType::CourseListScene);
    shell.frames(kPageFrames);
    for (auto _ : state) {
        shell.frame();
    }
}

void course_pager_frame_ours(benchmark::State& state) {
    CatalogueShell shell;
    SceneManager::replaceScene(SceneType::CourseListScene);
    auto* list = dynamic_cast<CourseListScene*>(SceneManager::getCurrScene());
    shell.frames(kPageFrames);
    int frame = 0;
    for (auto _ : state) {
        // Back and forth between the first two courses, every frame inside an animation.
        if (frame % kPageFrames == 0) {
            list->setPageIndex(list->getPageIndex() == 0 ? 1 : 0, true);
        }
        ++frame;
        shell.frame();
    }
    state.counters["pages_turned"] = frame / kPageFrames;
    state.counters["labels_cached"] =
        static_cast<double>(engine::LabelTextureCache::getInstance().size());
}

void theme_list_open_baseline(benchmark::State& state) {
    CatalogueShell shell;
    SceneManager::replaceScene(SceneType::CategoryList);
    shell.frames(2);
    for (auto _ : state) {
        shell.frame();
    }
}

void theme_list_open_ours(benchmark::State& state) {
    CatalogueShell shell;
    SceneManager::replaceScene(SceneType::CategoryList);
    shell.frames(2);  // pictures loaded once, as after any earlier screen
    for (auto _ : state) {
        state.PauseTiming();
        engine::LabelTextureCache::getInstance().clear();
        state.ResumeTiming();
        SceneManager::replaceScene(SceneType::CategoryList);
        shell.frame();
    }
    if (auto* themes = dynamic_cast<CategoryList*>(SceneManager::getCurrScene())) {
        state.counters["themes"] = static_cast<double>(themes->getCards().size());
    }
}

}  // namespace

BENCHMARK(course_pager_frame_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(course_pager_frame_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(theme_list_open_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(theme_list_open_ours)->Unit(benchmark::kMillisecond);
