#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/image/Image.h"
#include "support/ChildProcess.h"
#include "support/EventBound.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace {

// `zintra --headless` with no script plays its built-in tour: a learner's first session from
// a fresh data folder of its own (even when the default folder already holds a signed-in
// learner), one screenshot per screen, then the widget gallery.
TEST(TourRunTest, HeadlessRunPlaysTheLearnersFirstSessionFromAFreshStart) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.file("server"));
    ASSERT_TRUE(server.ok()) << server.error();
    // The tour's own folder goes under the default data folder, here a fresh one.
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.path().c_str(), 1), 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string shots = dir.file("shots" + std::to_string(run));
        testing_support::ChildProcess app(
            {ZINTRA_APP, "--headless", "--server", server.url(), "--shots", shots});
        ASSERT_TRUE(app.started());
        EXPECT_EQ(app.waitForExit(testing_support::kRunBound), 0) << "the tour failed (log above)";
        for (const char* name : {"/01-introduction.png", "/07-lessons.png", "/09-lesson-video.png",
                                 "/10-training.png", "/15-sound-and-video.png"}) {
            SCOPED_TRACE(name);
            engine::Image shot;
            EXPECT_TRUE(engine::ImageCodec::decodeFile(shots + name, shot));
            EXPECT_EQ(shot.width, 1080);
        }
    }
}

}  // namespace
