// lesson_list_open: building a theme's list of 40 lessons with their states (20 finished with
// stars, the current one with its progress ring, the rest locked, tests and the exam) and
// drawing its first frame, with no text picture cached yet. lesson_list_scroll_frame: one
// frame while a finger drags the list. Each baseline is a steady frame of the same list drawn
// in full: the renderer redraws only what changed, so a frame in which nothing changed would
// draw nothing; the baseline makes it forget the previous frame first, and draws the unchanged
// list with every cache warm.
// render_screen_steady: that steady frame of the lesson list drawn in full, against one copy
// of a whole cached frame, the floor of any frame drawn whole.
#include <benchmark/benchmark.h>

#include "../api/CourseDocument.h"
#include "CatalogueShell.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "bench/render/FullScreenCopy.h"
#include "engine/scene/Director.h"
#include "engine/text/LabelTextureCache.h"
#include "progress/LessonHelper.h"

namespace {

// A course key with theme pictures of its own, as the sample course has.
constexpr const char* kCourse = "class1";
constexpr int kLessons = 40;

// The shell holding a course of one theme of 40 lessons, the first half finished with ranks,
// the next one started; the lesson list is opened on it.
class LessonListShell : public CatalogueShell {
public:
    LessonListShell() {
        auto* api = ApiManager::getInstance();
        api->saveCourseData(makeCourseDocument(1, kLessons), kCourse);
        api->requestCourse(
            kCourse, [] {}, [] {});
        LessonHelper::setCurrentCourseKEY(kCourse);
        LessonHelper::setCurrentCategoryN(kCourse, 0);
        for (int id = 1; id <= kLessons / 2; ++id) {
            LessonHelper::setFinishedLessonID(kCourse, id);
            LessonHelper::setCompleteRank(id, 0.3f * static_cast<float>(id % 4));
        }
        LessonHelper::setCurrentLessonID(kCourse, kLessons / 2 + 1);
        LessonHelper::setKnowledgeIndex(kCourse, kLessons / 2 + 1, 2);
    }

    // Builds the list anew, as the theme list does when a theme is touched.
    static void open() { SceneManager::replaceScene(SceneType::LessonList); }
    static engine::EventDispatcher& touches() {
        return engine::Director::getInstance().getEventDispatcher();
    }
};

// A frame of the open list in which nothing moves, drawn in full.
void steadyFrame(benchmark::State& state) {
    LessonListShell shell;
    shell.open();
    shell.frames(30);
    for (auto _ : state) {
        state.PauseTiming();
        shell.forgetPreviousFrame();
        state.ResumeTiming();
        shell.frame();
    }
}

void lesson_list_open_baseline(benchmark::State& state) {
    steadyFrame(state);
}

void lesson_list_open_ours(benchmark::State& state) {
    LessonListShell shell;
    for (auto _ : state) {
        state.PauseTiming();
        engine::LabelTextureCache::getInstance().clear();
        state.ResumeTiming();
        shell.open();
        shell.frame();
    }
}

void lesson_list_scroll_frame_baseline(benchmark::State& state) {
    steadyFrame(state);
}

// The finger goes up and down the screen's middle third, 12 units a frame, so that the list
// keeps moving without reaching its ends.
void lesson_list_scroll_frame_ours(benchmark::State& state) {
    LessonListShell shell;
    shell.open();
    shell.frames(30);
    const engine::Size screen = ScreenConfig::getScreenSize();
    const float top = screen.height * 2 / 3;
    const float bottom = screen.height / 3;
    engine::Vec2 finger(screen.width / 2, bottom);
    shell.touches().touchBegan(0, finger);
    shell.frame();
    float step = 12;
    for (auto _ : state) {
        finger.y += step;
        if (finger.y > top || finger.y < bottom) {
            step = -step;
        }
        shell.touches().touchMoved(0, finger);
        shell.frame();
    }
    shell.touches().touchEnded(0, finger);
}

void render_screen_steady_ours(benchmark::State& state) {
    steadyFrame(state);
}

void render_screen_steady_baseline(benchmark::State& state) {
    fullScreenCopies(state);
}

}  // namespace

BENCHMARK(render_screen_steady_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(render_screen_steady_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(lesson_list_open_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(lesson_list_open_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(lesson_list_scroll_frame_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(lesson_list_scroll_frame_ours)->Unit(benchmark::kMillisecond);
