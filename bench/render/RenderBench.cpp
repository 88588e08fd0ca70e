// The software renderer's pairs, each against a baseline in the same run:
// - render_500_labels: 500 labels and 200 sprites. The baseline draws a first frame (no text
//   rendered, no picture prepared); ours redraws every pixel of a later frame (the background
//   alternates, so nothing is skipped), with text pictures and prepared copies cached.
// - render_unchanged_frame: the same scene drawn again unchanged, against its first frame.
// - render_fullscreen_layer / render_fullscreen_gradient: a full-screen opaque solid or
//   gradient layer (a screen's background), against a clear of the surface.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "engine/text/LabelTextureCache.h"

namespace {

engine::RefPtr<engine::Scene> buildScene() {
    auto scene = engine::Scene::create();
    engine::Image picture(64, 64);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = 200;
        picture.rgba[i + 2] = static_cast<uint8_t>(i % 255);
        picture.rgba[i + 3] = 255;
    }
    for (int i = 0; i < 200; ++i) {
        auto sprite = engine::Sprite::createWithTexture(engine::Texture::create(picture));
        sprite->setPosition(static_cast<float>(40 + (i % 20) * 74),
                            static_cast<float>(100 + (i / 20) * 250));
        scene->addChild(sprite);
    }
    for (int i = 0; i < 500; ++i) {
        auto label = engine::Label::createWithSystemFont("Строка " + std::to_string(i) + " урока",
                                                         i % 2 ? "SegoeUI" : "SegoeUI-Bold", 36);
        label->setTextColor({50, 50, 50, 255});
        label->setPosition(static_cast<float>(150 + (i % 5) * 300),
                           static_cast<float>(40 + (i / 5) * 27));
        scene->addChild(label);
    }
    return scene;
}

void prepareEngine() {
    engine::setMainThread();
    engine::Director& director = engine::Director::getInstance();
    director.reset();
    director.setDeviceProfile(engine::DeviceProfile::phone());
}

void render_500_labels_baseline(benchmark::State& state) {
    prepareEngine();
    for (auto _ : state) {
        state.PauseTiming();
        engine::LabelTextureCache::getInstance().clear();
        auto scene = buildScene();
        auto renderer =
            engine::Renderer::create(1080, 1920, engine::Director::getInstance().getDesignScale());
        state.ResumeTiming();
        renderer->renderScene(*scene, {255, 255, 255, 255});
        state.PauseTiming();
        scene.reset();
        renderer.reset();
        state.ResumeTiming();
    }
    engine::Director::getInstance().reset();
}

// Draws `scene` once to fill the caches, then times later frames; `redrawAll` alternates the
// background so that every pixel is drawn again.
void timeLaterFrames(benchmark::State& state, engine::Scene& scene, bool redrawAll) {
    auto renderer =
        engine::Renderer::create(1080, 1920, engine::Director::getInstance().getDesignScale());
    renderer->renderScene(scene, {255, 255, 255, 255});
    bool odd = false;
    for (auto _ : state) {
        odd = redrawAll && !odd;
        const uint8_t shade = odd ? 254 : 255;
        renderer->renderScene(scene, {shade, shade, shade, 255});
    }
    state.counters["redrawn_px"] = static_cast<double>(renderer->getLastFrameStats().redrawn.w) *
                                   renderer->getLastFrameStats().redrawn.h;
}

void render_500_labels_ours(benchmark::State& state) {
    prepareEngine();
    engine::LabelTextureCache::getInstance().clear();
    auto scene = buildScene();
    timeLaterFrames(state, *scene, true);
    scene.reset();
    engine::Director::getInstance().reset();
}

void render_unchanged_frame_baseline(benchmark::State& state) {
    render_500_labels_baseline(state);
}

void render_unchanged_frame_ours(benchmark::State& state) {
    prepareEngine();
    engine::LabelTextureCache::getInstance().clear();
    auto scene = buildScene();
    timeLaterFrames(state, *scene, false);
    scene.reset();
    engine::Director::getInstance().reset();
}

// A clear of the whole surface: the floor every full-screen drawing is compared with.
void timeClear(benchmark::State& state) {
    prepareEngine();
    auto renderer =
        engine::Renderer::create(1080, 1920, engine::Director::getInstance().getDesignScale());
    for (auto _ : state) {
        renderer->clear({255, 255, 255, 255});
    }
    engine::Director::getInstance().reset();
}

void render_fullscreen_layer_baseline(benchmark::State& state) {
    timeClear(state);
}

void render_fullscreen_layer_ours(benchmark::State& state) {
    prepareEngine();
    auto scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create({20, 160, 230, 255}));
    timeLaterFrames(state, *scene, true);
    scene.reset();
    engine::Director::getInstance().reset();
}

void render_fullscreen_gradient_baseline(benchmark::State& state) {
    timeClear(state);
}

void render_fullscreen_gradient_ours(benchmark::State& state) {
    prepareEngine();
    auto scene = engine::Scene::create();
    scene->addChild(engine::LayerGradient::create({20, 160, 230, 255}, {30, 80, 200, 255}));
    timeLaterFrames(state, *scene, true);
    scene.reset();
    engine::Director::getInstance().reset();
}

}  // namespace

BENCHMARK(render_500_labels_baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(render_500_labels_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(render_unchanged_frame_baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(render_unchanged_frame_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(render_fullscreen_layer_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(render_fullscreen_layer_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(render_fullscreen_gradient_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(render_fullscreen_gradient_ours)->Unit(benchmark::kMillisecond);
