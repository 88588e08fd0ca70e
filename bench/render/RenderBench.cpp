// render_500_labels: a scene of 500 labels and 200 sprites drawn by the software renderer.
// The baseline draws a first frame (no text rendered, no texture uploaded yet); ours draws a
// later frame of the same scene, with text pictures and uploads cached.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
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

void render_500_labels_ours(benchmark::State& state) {
    prepareEngine();
    engine::LabelTextureCache::getInstance().clear();
    auto scene = buildScene();
    auto renderer =
        engine::Renderer::create(1080, 1920, engine::Director::getInstance().getDesignScale());
    renderer->renderScene(*scene, {255, 255, 255, 255});  // the first frame fills the caches
    for (auto _ : state) {
        renderer->renderScene(*scene, {255, 255, 255, 255});
    }
    scene.reset();
    renderer.reset();
    engine::Director::getInstance().reset();
}

}  // namespace

BENCHMARK(render_500_labels_baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(render_500_labels_ours)->Unit(benchmark::kMillisecond);
