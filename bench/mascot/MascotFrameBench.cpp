// mascot_frame: one steady frame (actions, then drawing by the software renderer) of a screen
// built like the training screen — the shared top panel, the blue header with the board and
// the question, the progress bar, the card area with its text and option buttons, and the
// mascot in its holder — with the mascot animating (ours) against the same screen with the
// mascot standing still (baseline). Both redraw the whole frame every time (the background
// alternates between two whites), so that the pair shows what the animation adds to a frame.
// mascot_frame_changes_only: the animating screen as the app draws it, the renderer redrawing
// only what changed (a still screen then costs next to nothing).
//
// mascot_variant_switches: 20 preloads in a row, each for the next of the three mascot
// variants, with a mascot of that variant shown each time; reports what the texture cache
// holds afterwards: the mascot sheets still cached ("sheets"; one variant has 24), of how
// many variants ("variants"), and their decoded size ("texture_mb").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "engine/text/Label.h"
#include "engine/text/LabelTextureCache.h"
#include "mascot/Kovo.h"
#include "mascot/KovoAnimationHelper.h"
#include "ui/TopProgress.h"
#include "ui/ZintraButton.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// A headless phone engine on a manual clock with the build's pictures, and the shell's scene.
class MascotBenchEngine {
public:
    MascotBenchEngine() : clock_(std::make_shared<engine::ManualClock>()) {
        engine::setMainThread();
        engine::Director& director = engine::Director::getInstance();
        director.reset();
        director.setClock(clock_);
        director.setDeviceProfile(engine::DeviceProfile::phone());
        auto& files = engine::FileSystem::getInstance();
        files.setResourceRoot(ZINTRA_RESOURCES);
        files.setSearchPaths({"assets", "login_res"});
        ScreenConfig::initScreenParameters();
        SceneManager::initBaseScene();
        const engine::Size frame = director.getFrameSize();
        renderer_ =
            engine::Renderer::create(static_cast<int>(frame.width), static_cast<int>(frame.height),
                                     director.getDesignScale());
    }
    ~MascotBenchEngine() {
        engine::Director::getInstance().setFrameRenderer(nullptr);
        SceneManager::reset();
        engine::TextureCache::getInstance().waitForAsyncLoads();
        engine::runPendingMainThreadTasks();
        KovoAnimationHelper::clearAnimationCache();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::LabelTextureCache::getInstance().clear();
        engine::Director::getInstance().reset();
        engine::FileSystem::getInstance().setSearchPaths({});
        engine::FileSystem::getInstance().setResourceRoot("");
    }

    // `whole`: every frame is drawn whole, not only where it changed.
    void drawFrames(bool whole) {
        engine::Director::getInstance().setFrameRenderer([this, whole](engine::Scene& scene) {
            const uint8_t white = whole && frames_++ % 2 != 0 ? 254 : 255;
            renderer_->renderScene(scene, {white, white, white, 255});
        });
    }
    void frame() {
        clock_->advance(kFrame);
        engine::Director::getInstance().mainLoop();
    }

private:
    std::shared_ptr<engine::ManualClock> clock_;
    std::unique_ptr<engine::Renderer> renderer_;
    long frames_ = 0;
};

// The training screen's parts, over the shell's scene; returns the mascot.
engine::RefPtr<Kovo> buildTrainingScreen() {
    const engine::Size screen = ScreenConfig::getScreenSize();
    const float top = screen.height - SceneManager::getTopPanelHeight();
    auto layer = engine::LayerColor::create({240, 243, 232, 255}, screen.width, top);
    SceneManager::getMainFrame()->addChild(layer);

    auto header = engine::LayerColor::create({5, 170, 239, 255}, screen.width, 350);
    header->setPosition(0, top - 350);
    layer->addChild(header);
    if (auto board = engine::Sprite::create("board.png")) {
        board->setAnchorPoint({0, 1});
        board->setScale((screen.width - 300) / board->getContentSize().width);
        board->setPosition(20, 350);
        header->addChild(board);
    }
    auto question = engine::Label::createWithSystemFont(
        "Вопрос 3 из 10: Соберите предложение", "SegoeUI", 50 * ScreenConfig::getScaledpi() * 0.85f,
        {(screen.width - 300) * 0.9f, 0}, engine::TextHAlignment::CENTER);
    question->setPosition((screen.width - 280) / 2, 200);
    header->addChild(question);

    if (auto progress = TopProgress::create(2, 10, 3)) {
        progress->setAnchorPoint({0, 1});
        progress->setPosition(0, top - 350);
        layer->addChild(progress);
    }
    auto sentence = engine::Label::createWithSystemFont("Я студент. Он учитель. Мы друзья.",
                                                        "SegoeUI", 60, {screen.width - 200, 0},
                                                        engine::TextHAlignment::CENTER);
    sentence->setTextColor({50, 50, 50, 255});
    sentence->setPosition(screen.width / 2, top - 700);
    layer->addChild(sentence);
    const char* words[] = {"I", "am", "a", "student", "He", "is", "teacher", "We", "are"};
    for (int i = 0; i < 9; ++i) {
        if (auto tile = ZintraButton::create(words[i])) {
            tile->setzintra();
            tile->setPosition(250 + static_cast<float>(i % 3) * 500,
                              top - 1100 - static_cast<float>(i / 3) * 220);
            layer->addChild(tile);
        }
    }

    auto holder = engine::Node::create();
    holder->setContentSize({600, 500});
    holder->setAnchorPoint({1, 0});
    holder->setPosition(screen.width, top - 350);
    layer->addChild(holder);
    auto kovo = Kovo::create("3");
    if (kovo) {
        kovo->setScale(kovo->getScale() * 1.2f);
        kovo->setPosition(300, 250);
        holder->addChild(kovo);
    }
    return kovo;
}

void runTrainingFrames(benchmark::State& state, bool animating, bool whole) {
    MascotBenchEngine bench;
    KovoAnimationHelper::cacheAnimations(KovoAnimationHelper::KovoAnimationLastKnowledge);
    engine::TextureCache::getInstance().waitForAsyncLoads();
    engine::runPendingMainThreadTasks();
    engine::RefPtr<Kovo> kovo = buildTrainingScreen();
    if (!kovo) {
        state.SkipWithError("the mascot's sheets are missing");
        return;
    }
    if (animating) {
        kovo->speek();  // talks in a loop: a new frame of it every 0.05 s
    } else {
        kovo->stop();
    }
    bench.drawFrames(whole);
    for (int i = 0; i < 30; ++i) {
        bench.frame();  // steady: every text and picture drawn once
    }
    for (auto _ : state) {
        bench.frame();
    }
}

void mascot_frame_baseline(benchmark::State& state) {
    runTrainingFrames(state, false, true);
}

void mascot_frame_ours(benchmark::State& state) {
    runTrainingFrames(state, true, true);
}

void mascot_frame_changes_only(benchmark::State& state) {
    runTrainingFrames(state, true, false);
}

void mascot_variant_switches(benchmark::State& state) {
    MascotBenchEngine bench;
    const KovoAnimationHelper::KovoAnimationType types[] = {
        KovoAnimationHelper::KovoAnimationOrdinary, KovoAnimationHelper::KovoAnimationLastKnowledge,
        KovoAnimationHelper::KovoAnimationTestLesson};
    auto& textures = engine::TextureCache::getInstance();
    for (auto _ : state) {
        engine::RefPtr<Kovo> shown;
        for (int i = 0; i < 20; ++i) {
            const auto type = types[i % 3];
            KovoAnimationHelper::cacheAnimations(type);
            textures.waitForAsyncLoads();
            engine::runPendingMainThreadTasks();
            shown = Kovo::create(KovoAnimationHelper::suffixFor(type));
            bench.frame();
        }
    }
    // Every sheet of every variant that is still cached.
    double sheets = 0;
    double variants = 0;
    double bytes = 0;
    for (const auto type : types) {
        bool any = false;
        for (const char* name : {"_answ_cor_1", "_answ_cor_2", "_answ_incor_1", "_answ_incor_2",
                                 "_idle_1", "_idle", "_speak_1", "_speak_2"}) {
            for (int sheet = 0; sheet < 3; ++sheet) {
                const std::string file = "animations/sd/kovo" +
                                         KovoAnimationHelper::suffixFor(type) + name + "-" +
                                         std::to_string(sheet) + ".png";
                const std::string path =
                    engine::FileSystem::getInstance().fullPathForFilename(file);
                if (auto texture = textures.getTextureForKey(path)) {
                    any = true;
                    sheets += 1;
                    bytes += 4.0 * texture->getPixelsWide() * texture->getPixelsHigh();
                }
            }
        }
        variants += any ? 1 : 0;
    }
    state.counters["sheets"] = sheets;
    state.counters["variants"] = variants;
    state.counters["texture_mb"] = bytes / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(mascot_frame_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(mascot_frame_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(mascot_frame_changes_only)->Unit(benchmark::kMicrosecond);
BENCHMARK(mascot_variant_switches)->Unit(benchmark::kMillisecond)->Iterations(1);
