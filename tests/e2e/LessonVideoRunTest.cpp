#include <gtest/gtest.h>

#include <string>

#include "ScriptedAppRun.h"

namespace {

TEST(LessonVideoRunTest, AtThreeSecondsTheVideoShowsItsPictureAndTheFirstBoardText) {
    // The first board text of the lesson appears at 1 s, the second at 3.5 s.
    const engine::Image picture = expectScriptPassesWithPicture(openFirstLessonSteps() + R"(wait 3
expect "Hello!"
screenshot )",
                                                                std::chrono::seconds(120));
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
screenshot )",
                       std::chrono::seconds(120));
}

}  // namespace
