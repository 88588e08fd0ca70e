// video_frame: a frame of the lesson video screen while the teacher's video plays (the
// decoder kept in step with the engine clock as in headless runs, the new picture uploaded
// and drawn), against a steady frame of the same screen with the video paused; both frames
// drawn whole. The real shell
// and screen headless on a phone, drawn by the software renderer, with the sample course's
// first lesson played from its stored copy.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MemoryPolicy.h"
#include "engine/network/HttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/video/PlaybackClock.h"
#include "lesson/LessonVideoScene.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "screens/ScreenRegistry.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

namespace {

constexpr int kLesson = 101;
const std::string kCatalog = ZINTRA_BINARY_DIR "/content/catalog/";

// The app's shell on a headless engine (manual clock, phone) on the first lesson of the
// beginners' course, its video stored in the lesson cache; requests fail at once (no server).
class LessonShell {
public:
    LessonShell() : harness_(engine::DeviceProfile::phone()) {
        // The allocator as the app sets it: large pictures come from the system and go back
        // to it, so a new picture that does not reuse storage pays for fresh pages.
        engine::applyMemoryPolicy();
        engine::setLogToStderr(false);
        engine::PlaybackClock::useEngineClock(true);
        auto& files = engine::FileSystem::getInstance();
        files.setWritablePath(dir_.path());
        files.setResourceRoot(ZINTRA_BINARY_DIR "/resources/");
        files.setSearchPaths({"assets", "login_res"});
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
        ApiManager::destroyInstance();
        ApiManager* api = ApiManager::getInstance();
        api->saveCourseData(files.getStringFromFile(kCatalog + "levels/class1.json"), "class1");
        api->requestCourse(
            "class1", [] {}, [] {});
        api->saveLessonData(files.getStringFromFile(kCatalog + "lessons/101.json"), kLesson);
        api->requestLesson(
            std::to_string(kLesson), [] {}, [] {});
        LessonHelper::setCurrentCourseKEY("class1");
        LessonHelper::setCurrentCategoryN("class1", 0);
        LessonHelper::setCurrentLessonID("class1", kLesson);
        LessonHelper::setCurrentKnowledgeIndex("class1", kLesson, 0);
        ScreenConfig::initScreenParameters();
        ScreenRegistry::registerAll();
        SceneManager::initBaseScene();
        // The knowledge's video as the lesson cache holds it after its download.
        const std::string url = LessonVideoScene::videoUrlOf(
            api->getLessonInfo(kLesson).knowledges.at(0), ScreenConfig::isLowres());
        LessonDownloader::getInstance()->saveContent(
            kLesson, url, files.getStringFromFile(ZINTRA_BINARY_DIR "/content" + url));
        renderer_ = engine::Renderer::create(1080, 1920, harness_.director().getDesignScale());
    }
    ~LessonShell() {
        SceneManager::reset();
        engine::HttpClient::destroyInstance();
        LessonDownloader::destroyInstance();
        ApiManager::destroyInstance();
        engine::SettingsStore::destroyInstance();
        engine::setLogToStderr(true);
    }
    LessonShell(const LessonShell&) = delete;
    LessonShell& operator=(const LessonShell&) = delete;

    // The screen with its video started and seen playing.
    LessonVideoScene* open() {
        SceneManager::replaceScene(SceneType::LessonVideoScene);
        auto* screen = dynamic_cast<LessonVideoScene*>(SceneManager::getCurrScene());
        for (int i = 0; i < 60; ++i) {
            frame();
        }
        return screen;
    }

    // One frame of 1/60 s, its picture of the video decoded, drawn whole (the renderer would
    // otherwise redraw only what changed, and a steady frame would draw nothing).
    void frame() {
        harness_.advanceFrames(1);
        engine::PlaybackClock::waitForVideos(2.0);
        renderer_->clear({255, 255, 255, 255});
        renderer_->renderScene(*SceneManager::getMainScene(), {255, 255, 255, 255});
    }

private:
    testing_support::TempDir dir_;
    testing_support::EngineHarness harness_;
    std::unique_ptr<engine::Renderer> renderer_;
};

void video_frame_baseline(benchmark::State& state) {
    LessonShell shell;
    LessonVideoScene* screen = shell.open();
    screen->getVideoPlayer()->pause();
    shell.frame();
    for (auto _ : state) {
        shell.frame();
    }
}

void video_frame_ours(benchmark::State& state) {
    LessonShell shell;
    LessonVideoScene* screen = shell.open();
    engine::VideoPlayer* video = screen->getVideoPlayer();
    int restarts = 0;
    for (auto _ : state) {
        if (!video->isPlaying()) {
            video->play();  // from the start again after its end
            ++restarts;
        }
        shell.frame();
    }
    state.counters["restarts"] = restarts;
    state.counters["position_ms"] = static_cast<double>(video->getCurrentTimeMs());
}

}  // namespace

BENCHMARK(video_frame_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(video_frame_ours)->Unit(benchmark::kMillisecond);
