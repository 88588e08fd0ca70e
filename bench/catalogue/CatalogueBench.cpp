// course_pager_frame: a frame of the course list while the pager animates between two pages
// with the scale effect, against a steady frame of the same screen drawn in full.
// theme_list_open: building the theme list of a course of 50 themes and drawing its first
// frame (label pictures not cached), against a steady frame of the same list drawn in full.
// Both run the real shell and screens headless on a phone, drawn by the software renderer.
#include <benchmark/benchmark.h>

#include "CatalogueShell.h"
#include "app/SceneManager.h"
#include "catalogue/CategoryList.h"
#include "catalogue/CourseListScene.h"
#include "engine/text/LabelTextureCache.h"

namespace {

constexpr int kPageFrames = 30;  // one page animation (0.5 s)

// A frame of the open screen of `type` in which nothing moves, drawn in full (the renderer
// would skip it otherwise, as nothing changed).
void steadyFrame(benchmark::State& state, SceneType type) {
    CatalogueShell shell;
    SceneManager::replaceScene(type);
    shell.frames(kPageFrames);
    for (auto _ : state) {
        state.PauseTiming();
        shell.forgetPreviousFrame();
        state.ResumeTiming();
        shell.frame();
    }
}

void course_pager_frame_baseline(benchmark::State& state) {
    steadyFrame(state, SceneType::CourseListScene);
}

// The argument is how many frames the screen rests before each animation: 0, swipes one after
// another (the pictures made at the pages' passing sizes in one swipe serve the next); 90,
// longer than the renderer keeps unused pictures, so that every swipe starts cold, as after a
// learner's pause.
void course_pager_frame_ours(benchmark::State& state) {
    const auto restFrames = static_cast<int>(state.range(0));
    CatalogueShell shell;
    SceneManager::replaceScene(SceneType::CourseListScene);
    auto* list = dynamic_cast<CourseListScene*>(SceneManager::getCurrScene());
    shell.frames(kPageFrames);
    int frame = 0;
    for (auto _ : state) {
        // Back and forth between the first two courses, every frame inside an animation.
        if (frame % kPageFrames == 0) {
            state.PauseTiming();
            shell.frames(restFrames);
            list->setPageIndex(list->getPageIndex() == 0 ? 1 : 0, true);
            state.ResumeTiming();
        }
        ++frame;
        shell.frame();
    }
    state.counters["pages_turned"] = frame / kPageFrames;
    state.counters["labels_cached"] =
        static_cast<double>(engine::LabelTextureCache::getInstance().size());
}

void theme_list_open_baseline(benchmark::State& state) {
    steadyFrame(state, SceneType::CategoryList);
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
BENCHMARK(course_pager_frame_ours)->Arg(0)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(theme_list_open_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(theme_list_open_ours)->Unit(benchmark::kMillisecond);
