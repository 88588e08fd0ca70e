#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScriptedAppRun.h"

namespace {

// The slide colour of the sample course's teacher videos (content/make_course.py).
bool isSlideColour(const uint8_t* rgba) {
    const int slide[3] = {0x2E, 0x6B, 0x57};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(rgba[c] - slide[c]) > 24) {
            return false;
        }
    }
    return true;
}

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
