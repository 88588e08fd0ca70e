#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScriptedAppRun.h"
#include "support/TempDir.h"

namespace {

TEST(LessonVideoRunTest, AtThreeSecondsTheVideoShowsItsPictureAndTheFirstBoardText) {
    // The first board text of the lesson appears at 1 s, the second at 3.5 s.
    const engine::Image picture = expectScriptPassesWithPicture(openFirstLessonSteps() + R"(wait 3
expect "Hello!"
screenshot )");
    ASSERT_EQ(picture.width, 1080);
    // Inside the video area, below the title bar and the knowledge bar: the decoded slide.
    EXPECT_TRUE(isSlideColour(picture.pixel(540, 260)));
    EXPECT_TRUE(isSlideColour(picture.pixel(100, 700)));
}

TEST(LessonVideoRunTest, AnEnglishWordOfTheBoardOpensItsTranslation) {
    expectScriptPasses(openFirstLessonSteps() + R"(wait 2
tap "Hello!"
wait "Замедленно"
expect "hello"
screenshot )");
}

TEST(LessonVideoRunTest, WithoutItsPlaybackModuleTheAppShowsTheBoardTextsAndARetryInTheVideoArea) {
    // A damaged installation: the program and its settings without the module that sounds and
    // videos play through.
    testing_support::TempDir dir;
    const std::filesystem::path built(ZINTRA_APP);
    const std::filesystem::path app = dir.file("app/zintra");
    std::filesystem::create_directories(app.parent_path());
    std::filesystem::copy_file(built, app);
    std::filesystem::copy_file(built.parent_path() / "zintra.conf",
                               app.parent_path() / "zintra.conf");
    ASSERT_TRUE(std::filesystem::exists(built.parent_path() / "libzintra_playback.so"));
    expectScriptPassesIn(openFirstLessonSteps() + R"(wait "Нет сети"
expect "Hello!"
expect "Тренироваться"
screenshot )",
                         dir, "phone", app.string());
}

}  // namespace
