#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <vector>

#include "MediaFiles.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Director.h"
#include "engine/video/MediaPipeline.h"
#include "engine/video/PlaybackClock.h"
#include "engine/video/VideoBackend.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

using engine::VideoEvent;

class VideoBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        engine::PlaybackClock::useEngineClock(true);
        backend_ = engine::createVideoBackend();
        backend_->setEventListener([this](VideoEvent event) { events_.push_back(event); });
    }

    void TearDown() override {
        backend_.reset();
        engine::runPendingMainThreadTasks();
    }

    bool waitFor(VideoEvent event) {
        return testing_support::runMainThreadUntil(
            [&] { return !events_.empty() && events_.back() == event; });
    }

    // A resume may need the engine clock to move before it is reported: a sink that runs
    // again waits for its next picture's time while the other takes its first one. The app's
    // frames move the clock; here each wait step is a frame.
    bool waitForPlayingAsFramesPass() {
        return testing_support::runMainThreadUntil([&] {
            if (!events_.empty() && events_.back() == VideoEvent::Playing) {
                return true;
            }
            engine::PlaybackClock::advance(1.0 / 60);
            return false;
        });
    }

    testing_support::TempDir dir_;
    std::unique_ptr<engine::VideoBackend> backend_;
    std::vector<VideoEvent> events_;
};

TEST_F(VideoBackendTest, PlaysTwoSecondClipToCompletedWithTimeAdvancing) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 2.0);
    ASSERT_FALSE(clip.empty());
    backend_->setFileName(clip);
    backend_->play();
    ASSERT_TRUE(waitFor(VideoEvent::Playing));
    EXPECT_TRUE(backend_->isPlaying());

    // The position follows the engine clock once the decoder threads have caught up with it.
    int64_t previous = backend_->getCurrentTimeMs();
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        host_testing::advanceEngine(0.25);
        EXPECT_TRUE(testing_support::runMainThreadUntil(
            [&] { return backend_->getCurrentTimeMs() >= 250 * step - 50; }));
        const int64_t now = backend_->getCurrentTimeMs();
        EXPECT_GT(now, previous);
        EXPECT_LE(now, 250 * step + 50);
        previous = now;
    }
    EXPECT_TRUE(
        testing_support::runMainThreadUntil([&] { return backend_->getFrameSerial() > 0; }));
    EXPECT_EQ(backend_->getVideoWidth(), 64);
    EXPECT_EQ(backend_->getVideoHeight(), 48);

    host_testing::advanceEngine(1.5);
    ASSERT_TRUE(waitFor(VideoEvent::Completed));
    EXPECT_EQ(events_, (std::vector<VideoEvent>{VideoEvent::Playing, VideoEvent::Completed}));
    EXPECT_FALSE(backend_->isPlaying());
    EXPECT_NEAR(static_cast<double>(backend_->getDurationMs()), 2000.0, 100.0);

    engine::VideoFrame frame;
    ASSERT_TRUE(backend_->copyFrame(frame));
    EXPECT_EQ(frame.rgba.size(), size_t{64 * 48 * 4});

    // Played again after the end: from the beginning, and reported.
    backend_->play();
    ASSERT_TRUE(waitFor(VideoEvent::Playing));
    EXPECT_LT(backend_->getCurrentTimeMs(), 100);
}

TEST_F(VideoBackendTest, PauseResumeAndStopReportInOrder) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 2.0);
    ASSERT_FALSE(clip.empty());
    backend_->setFileName(clip);
    backend_->play();
    ASSERT_TRUE(waitFor(VideoEvent::Playing));
    host_testing::advanceEngine(0.5);
    // The decoders catch up with the engine clock in their own time (slowly under load): the
    // pause is taken where the picture really is, or the paused position would still move.
    ASSERT_TRUE(
        testing_support::runMainThreadUntil([&] { return backend_->getCurrentTimeMs() >= 450; }));

    backend_->pause();
    ASSERT_TRUE(waitFor(VideoEvent::Paused));
    const int64_t pausedAt = backend_->getCurrentTimeMs();
    host_testing::advanceEngine(0.5);
    EXPECT_NEAR(static_cast<double>(backend_->getCurrentTimeMs()), static_cast<double>(pausedAt),
                50.0);

    backend_->resume();
    ASSERT_TRUE(waitForPlayingAsFramesPass());
    backend_->stop();
    ASSERT_TRUE(waitFor(VideoEvent::Stopped));
    EXPECT_EQ(events_, (std::vector<VideoEvent>{VideoEvent::Playing, VideoEvent::Paused,
                                                VideoEvent::Playing, VideoEvent::Stopped}));
    EXPECT_FALSE(backend_->isPlaying());
    EXPECT_TRUE(
        testing_support::runMainThreadUntil([&] { return backend_->getCurrentTimeMs() == 0; }));
}

TEST_F(VideoBackendTest, EveryResumeOfAQuickRunOfPausesIsReported) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 30.0);
    ASSERT_FALSE(clip.empty());
    backend_->setFileName(clip);
    backend_->play();
    ASSERT_TRUE(waitFor(VideoEvent::Playing));
    // Resumes land before, during and after the pause has settled.
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        host_testing::advanceEngine((round % 5) * 0.02);
        backend_->pause();
        ASSERT_TRUE(waitFor(VideoEvent::Paused));
        if (round % 3 == 0) {
            host_testing::advanceEngine(0.05);
        }
        backend_->resume();
        ASSERT_TRUE(waitForPlayingAsFramesPass());
    }
    EXPECT_EQ(std::count(events_.begin(), events_.end(), VideoEvent::Playing), 101);
}

TEST_F(VideoBackendTest, StreamsAUrlToCompleted) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 1.0);
    ASSERT_FALSE(clip.empty());
    std::ifstream file(clip, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string body = bytes.str();

    httplib::Server server;
    server.Get("/media/clip.mp4", [&](const httplib::Request&, httplib::Response& reply) {
        reply.set_content(body, "video/mp4");
    });
    server.set_keep_alive_max_count(1);  // no idle connection delays the server's stop
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    backend_->setURL("http://127.0.0.1:" + std::to_string(port) + "/media/clip.mp4");
    backend_->play();
    EXPECT_TRUE(waitFor(VideoEvent::Playing));
    host_testing::advanceEngine(1.5);
    EXPECT_TRUE(waitFor(VideoEvent::Completed));
    EXPECT_GT(backend_->getFrameSerial(), 0u);
    backend_.reset();

    while (!server.is_running()) {
        std::this_thread::yield();
    }
    server.stop();
    serving.join();
}

TEST_F(VideoBackendTest, SeekMovesThePosition) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 2.0);
    ASSERT_FALSE(clip.empty());
    backend_->setFileName(clip);
    backend_->seekTo(1200);
    backend_->play();
    ASSERT_TRUE(waitFor(VideoEvent::Playing));
    EXPECT_NEAR(static_cast<double>(backend_->getCurrentTimeMs()), 1200.0, 50.0);
}

TEST_F(VideoBackendTest, KeepAspectFitsThePictureIntoTheBox) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 0.5, 64, 48);
    ASSERT_FALSE(clip.empty());
    backend_->setFileName(clip);
    ASSERT_TRUE(
        testing_support::runMainThreadUntil([&] { return backend_->getFrameSerial() > 0; }));

    const engine::VideoRect stretched = backend_->displayRect(200, 100);
    EXPECT_FLOAT_EQ(stretched.width, 200);
    EXPECT_FLOAT_EQ(stretched.height, 100);

    backend_->setKeepAspectRatioEnabled(true);
    const engine::VideoRect fitted = backend_->displayRect(200, 100);
    EXPECT_FLOAT_EQ(fitted.height, 100);
    EXPECT_FLOAT_EQ(fitted.width, 100.0f * 64 / 48);
    EXPECT_FLOAT_EQ(fitted.x, (200 - fitted.width) / 2);
    EXPECT_FLOAT_EQ(fitted.y, 0);
}

// A source that cannot be played: the line naming it, an error line, Failed and no other
// event, and the backend stays usable.
TEST_F(VideoBackendTest, BadSourcesLogAnErrorAndReportFailedOnly) {
    const std::string notMedia = dir_.file("notes.mp4");
    {
        FILE* file = fopen(notMedia.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs("this is not a video at all\n", file);
        fclose(file);
    }
    const struct {
        std::string source;
        std::string shown;  // the source as the log names it
    } cases[] = {
        {dir_.file("missing.mp4"), dir_.file("missing.mp4")},
        {notMedia, notMedia},
        {"http://user:secret@127.0.0.1:1/clip.mp4", "http://127.0.0.1:1/clip.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        engine::LogCapture log;
        events_.clear();
        backend_->setFileName(c.source);
        backend_->play();
        EXPECT_TRUE(testing_support::runMainThreadUntil(
            [&] { return log.containsFragment("video: cannot play " + c.shown + ": "); }));
        EXPECT_TRUE(log.contains("video: opens " + c.shown));
        host_testing::advanceEngine(0.5);
        backend_->pause();
        backend_->stop();
        engine::runPendingMainThreadTasks();
        EXPECT_EQ(events_, std::vector<VideoEvent>{VideoEvent::Failed});
        EXPECT_FALSE(log.containsFragment("secret"));
    }
    backend_.reset();
}

// However a video ends, its pipeline is freed with it: nothing of a played source (its
// elements, decoder threads or picture buffers) stays behind once it is closed.
TEST_F(VideoBackendTest, EveryPipelineIsFreedOnceItsSourceIsClosed) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 1.0);
    ASSERT_FALSE(clip.empty());
    const std::string notMedia = dir_.file("notes.mp4");
    {
        FILE* file = fopen(notMedia.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs("this is not a video at all\n", file);
        fclose(file);
    }
    const size_t before = engine::MediaPipeline::livePipelines();
    const struct {
        const char* name;
        std::function<void(engine::VideoBackend&)> run;
    } cases[] = {
        {"prepared, never played", [](engine::VideoBackend&) {}},
        {"played to the end",
         [this](engine::VideoBackend& video) {
             video.play();
             ASSERT_TRUE(waitFor(VideoEvent::Playing));
             host_testing::advanceEngine(1.5);
             ASSERT_TRUE(waitFor(VideoEvent::Completed));
         }},
        {"paused, sought and stopped while playing",
         [this](engine::VideoBackend& video) {
             video.play();
             ASSERT_TRUE(waitFor(VideoEvent::Playing));
             host_testing::advanceEngine(0.3);
             video.pause();
             video.seekTo(600);
             video.resume();
             ASSERT_TRUE(waitForPlayingAsFramesPass());
             video.stop();
             ASSERT_TRUE(waitFor(VideoEvent::Stopped));
         }},
        {"replaced by another source while playing",
         [&](engine::VideoBackend& video) {
             video.play();
             ASSERT_TRUE(waitFor(VideoEvent::Playing));
             video.setFileName(clip);
             EXPECT_EQ(engine::MediaPipeline::livePipelines(), before + 1);
         }},
        {"a source that fails",
         [&](engine::VideoBackend& video) {
             engine::LogCapture log;
             video.setFileName(notMedia);
             video.play();
             EXPECT_TRUE(testing_support::runMainThreadUntil(
                 [&] { return log.containsFragment("video: cannot play"); }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        backend_ = engine::createVideoBackend();
        backend_->setEventListener([this](VideoEvent event) { events_.push_back(event); });
        backend_->setFileName(clip);
        EXPECT_EQ(engine::MediaPipeline::livePipelines(), before + 1);
        c.run(*backend_);
        backend_.reset();
        engine::runPendingMainThreadTasks();
        EXPECT_EQ(engine::MediaPipeline::livePipelines(), before);
    }
}

// A headless run moves the clock a frame at a time as fast as it can; waiting between frames
// keeps the decoded picture in step with the playback time.
TEST_F(VideoBackendTest, FramesThatWaitForVideosShowThePictureOfThePlaybackTime) {
    const std::string clip = host_testing::makeTestVideo(dir_.path(), 2.0);
    ASSERT_FALSE(clip.empty());
    backend_->setFileName(clip);
    backend_->play();
    // Starting takes real time: the first wait covers it.
    ASSERT_TRUE(engine::PlaybackClock::waitForVideos(10.0));
    ASSERT_EQ(events_, std::vector<VideoEvent>{VideoEvent::Playing});
    const uint64_t firstSerial = backend_->getFrameSerial();
    for (int frame = 0; frame < 60; ++frame) {
        engine::PlaybackClock::advance(1.0 / 60);
        ASSERT_TRUE(engine::PlaybackClock::waitForVideos(10.0)) << frame;
    }
    EXPECT_NEAR(static_cast<double>(backend_->getCurrentTimeMs()), 1000.0, 40.0);
    // 25 pictures a second: about 25 more were shown, none skipped or left behind.
    EXPECT_NEAR(static_cast<double>(backend_->getFrameSerial() - firstSerial), 25.0, 2.0);

    // A paused video is not waited for; nor is one that reached its end.
    backend_->pause();
    EXPECT_TRUE(engine::PlaybackClock::waitForVideos(0.0));
    backend_->resume();
    for (int frame = 0; frame < 90 && !backend_->isPlaying(); ++frame) {
        engine::PlaybackClock::waitForVideos(10.0);
    }
    for (int frame = 0; frame < 120; ++frame) {
        engine::PlaybackClock::advance(1.0 / 60);
        ASSERT_TRUE(engine::PlaybackClock::waitForVideos(10.0)) << frame;
    }
    ASSERT_TRUE(waitFor(VideoEvent::Completed));
    EXPECT_TRUE(engine::PlaybackClock::waitForVideos(0.0));
}

TEST(PlaybackClockTest, DirectorFramesMovePlaybackTimeByTheirDelta) {
    engine::setMainThread();
    engine::Director& director = engine::Director::getInstance();
    director.reset();
    auto clock = std::make_shared<engine::ManualClock>();
    director.setClock(clock);
    engine::PlaybackClock::useEngineClock(true);
    director.mainLoop();

    const double start = engine::PlaybackClock::engineTime();
    clock->advance(0.25);
    director.mainLoop();
    EXPECT_NEAR(engine::PlaybackClock::engineTime() - start, 0.25, 1e-6);

    director.pause();
    clock->advance(1.0);
    director.mainLoop();
    EXPECT_NEAR(engine::PlaybackClock::engineTime() - start, 0.25, 1e-6);
    director.reset();
}

}  // namespace
