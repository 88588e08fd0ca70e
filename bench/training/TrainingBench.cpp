// training_next_item: on the training screen of a knowledge of many assembly items, the time
// from the answer of one item to the first frame drawn with the next card (the old card
// dropped, the new one read, built and laid out, the frame rendered). The baseline is one
// steady frame of the same screen drawn in full by the same software renderer.
//
// review_open: opening the review screen with 20 exercises of that knowledge due and drawing
// its first card (label pictures not cached), against the same steady frame.
//
// matching_drag_frame: on the training screen with a matching card of 6 pairs, one frame while
// a finger holds a tile and moves over the card (the move delivered, the frame drawn in full),
// against one full-screen copy of the phone's frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "bench/render/FullScreenCopy.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/render/Renderer.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/text/LabelTextureCache.h"
#include "host/scripted/ScriptedHost.h"
#include "media/AudioPlayer.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "progress/ReviewLog.h"
#include "progress/SynchProgressManager.h"
#include "screens/ScreenRegistry.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"
#include "training/LessonTrainingScene.h"
#include "training/ReviewScene.h"
#include "training/ZintraDragLayer.h"

namespace {

constexpr int kLesson = 901;
constexpr int kItems = 400;

std::string knowledgeDocument(const std::string& tests) {
    return "{\"id\":\"901\",\"num\":\"1\",\"lesson_name\":\"Привет\",\"knowledges\":["
           "{\"id\":\"9011\",\"test\":[" +
           tests + "]},{\"id\":\"9012\",\"test\":[]}]}";
}

std::string lessonDocument() {
    std::string tests;
    for (int i = 0; i < kItems; ++i) {
        tests += std::string(i == 0 ? "" : ",") + "{\"id\":\"" + std::to_string(i + 1) +
                 "\",\"type\":\"zintras\",\"question\":\"Соберите фразу из слов\",\"data\":"
                 "{\"zintras\":[{\"phrase\":[\"Good\",\"morning,\",\"Anna!\",\"How\",\"are\","
                 "\"you?\"],\"translate\":\"Доброе утро, Анна! Как дела?\"}]}}";
    }
    return knowledgeDocument(tests);
}

// One item of six pairs of texts to match.
std::string matchingDocument() {
    return knowledgeDocument(
        "{\"id\":\"1\",\"type\":\"phrases_link\",\"question\":\"Соедините пары\",\"data\":"
        "{\"phrases_link\":[[{\"first\":\"Привет!\",\"second\":\"Hello!\"},"
        "{\"first\":\"Пока!\",\"second\":\"Bye!\"},"
        "{\"first\":\"До свидания!\",\"second\":\"Goodbye!\"},"
        "{\"first\":\"Доброе утро!\",\"second\":\"Good morning!\"},"
        "{\"first\":\"Добрый вечер!\",\"second\":\"Good evening!\"},"
        "{\"first\":\"Спокойной ночи!\",\"second\":\"Good night!\"}]]}}");
}

// The app's shell on a headless engine with a manual clock, the build's resources, a fresh
// writable folder and the scripted host, showing the training screen with a renderer.
class TrainingScreen {
public:
    explicit TrainingScreen(const std::string& document = lessonDocument())
        : harness(engine::DeviceProfile::phone()) {
        engine::setLogToStderr(false);  // requests to the absent server fail, each with a line
        auto& files = engine::FileSystem::getInstance();
        files.setWritablePath(dir.path());
        files.setResourceRoot(ZINTRA_BINARY_DIR "/resources/");
        files.setSearchPaths({"assets", "login_res"});
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().clear();
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
        ApiManager::destroyInstance();
        host::setHost(&scripted);
        scripted.setVersions("1.0.0", "12");
        ScreenConfig::initScreenParameters();
        SceneManager::initBaseScene();
        ScreenRegistry::registerAll();
        auto* api = ApiManager::getInstance();
        api->saveLessonData(document, kLesson);
        api->requestLesson(
            std::to_string(kLesson), [] {}, [] {});
        LessonHelper::setCurrentCourseKEY("class1");
        LessonHelper::setCurrentLessonID("class1", kLesson);
        LessonHelper::setCurrentKnowledgeIndex("class1", kLesson, 0);
        const engine::DeviceProfile phone = engine::DeviceProfile::phone();
        renderer = engine::Renderer::create(phone.widthPixels, phone.heightPixels,
                                            harness.director().getDesignScale());
        harness.director().setFrameRenderer([this](engine::Scene& scene) {
            renderer->renderScene(scene, {255, 255, 255, 255});
        });
        open();
    }
    ~TrainingScreen() {
        harness.director().setFrameRenderer(nullptr);
        SceneManager::reset();
        for (const ScreenEntry& entry : ScreenRegistry::entries()) {
            SceneManager::unregisterScreen(entry.type);
        }
        AudioPlayer::releaseAll();
        SynchProgressManager::destroyInstance();
        LessonDownloader::destroyInstance();
        ApiManager::destroyInstance();
        engine::SettingsStore::destroyInstance();
        host::setHost(nullptr);
        engine::setLogToStderr(true);
    }

    // A fresh run from the first item, drawn once and past its first slot's delay.
    void open() {
        SceneManager::replaceScene(SceneType::LessonTrainingScene);
        screen = dynamic_cast<LessonTrainingScene*>(SceneManager::getCurrScene());
        harness.advanceSeconds(0.6);
    }
    // One frame of the engine, drawn.
    void frame() { harness.advanceFrames(1); }

    testing_support::TempDir dir;
    testing_support::EngineHarness harness;
    host::ScriptedHost scripted;
    std::unique_ptr<engine::Renderer> renderer;
    LessonTrainingScene* screen = nullptr;
};

// The renderer redraws only what changed since its last frame: the steady frame is drawn in
// full, as the frame with a new card or a moving finger is.
void steadyFrames(benchmark::State& state, const std::string& document) {
    TrainingScreen app(document);
    app.frame();
    for (auto _ : state) {
        state.PauseTiming();
        app.renderer->clear({255, 255, 255, 255});
        state.ResumeTiming();
        app.frame();
    }
}

void training_next_item_baseline(benchmark::State& state) {
    steadyFrames(state, lessonDocument());
}

void training_next_item_ours(benchmark::State& state) {
    auto app = std::make_unique<TrainingScreen>();
    app->frame();
    for (auto _ : state) {
        if (app->screen->getItemIndex() + 1 >= kItems) {
            // A fresh screen, store and lesson for the next run through the items.
            state.PauseTiming();
            app.reset();
            app = std::make_unique<TrainingScreen>();
            app->frame();
            state.ResumeTiming();
        }
        const int item = app->screen->getItemIndex();
        app->screen->trainingDoneAfterAutoreplay(true);
        app->frame();
        if (app->screen->getItemIndex() != item + 1) {
            state.SkipWithError("the answer did not bring the next item");
            return;
        }
    }
}

void review_open_baseline(benchmark::State& state) {
    steadyFrames(state, lessonDocument());
}

void review_open_ours(benchmark::State& state) {
    TrainingScreen app;
    engine::setWallClockOffset(-2 * 86400);
    for (int i = 1; i <= static_cast<int>(ReviewScene::kMaxItems); ++i) {
        ReviewLog::getInstance()->record(ReviewLog::itemKey(kLesson, 9011, i),
                                         zintra::review::Rating::Again);
    }
    engine::setWallClockOffset(0);
    app.frame();
    for (auto _ : state) {
        state.PauseTiming();
        engine::LabelTextureCache::getInstance().clear();
        state.ResumeTiming();
        SceneManager::replaceScene(SceneType::ReviewScene);
        app.frame();
    }
    if (auto* review = dynamic_cast<ReviewScene*>(SceneManager::getCurrScene())) {
        state.counters["exercises"] = static_cast<double>(review->getItems().size());
    }
    ReviewLog::destroyInstance();
}

void matching_drag_frame_baseline(benchmark::State& state) {
    fullScreenCopies(state);
}

void matching_drag_frame_ours(benchmark::State& state) {
    TrainingScreen app(matchingDocument());
    auto* card = dynamic_cast<ZintraDragLayer*>(app.screen->getCurrentCard());
    if (card == nullptr || card->getTiles().empty()) {
        state.SkipWithError("no matching card");
        return;
    }
    const engine::Rect box = card->getTiles().front()->getWorldBoundingBox();
    const engine::Vec2 start{box.getMidX(), box.getMidY()};
    app.harness.touchDown(start);
    app.frame();
    float offset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.renderer->clear({255, 255, 255, 255});
        offset = offset >= 600 ? 0 : offset + 10;  // up over the rows and back
        state.ResumeTiming();
        app.harness.touchMove(start + engine::Vec2(offset / 2, offset));
        app.frame();
    }
    app.harness.touchCancel();
}

}  // namespace

BENCHMARK(matching_drag_frame_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(matching_drag_frame_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(training_next_item_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(training_next_item_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(review_open_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(review_open_ours)->Unit(benchmark::kMillisecond);
