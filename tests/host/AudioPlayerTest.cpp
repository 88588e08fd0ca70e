#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "MediaFiles.h"
#include "RecordingCallbacks.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "engine/video/MediaPipeline.h"
#include "engine/video/PlaybackClock.h"
#include "host/desktop/DesktopHost.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

using host::PlayerHandle;

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        engine::discardPendingMainThreadTasks();
        engine::PlaybackClock::useEngineClock(true);
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
        host_ = std::make_unique<host::DesktopHost>(host::DesktopHost::Options{
            .tablet = false, .headless = true, .minimizeWindow = nullptr});
        host_->setCallbacks(&core_);
    }

    void TearDown() override {
        host_.reset();
        engine::runPendingMainThreadTasks();
        engine::FileSystem::getInstance().setWritablePath("");
    }

    const engine::MediaPipeline& pipeline(PlayerHandle handle) const {
        return *host_->audioPlayers().pipeline(handle);
    }

    bool waitUntilPlaying(PlayerHandle handle) {
        return testing_support::runMainThreadUntil(
            [&] { return pipeline(handle).isPrepared() && pipeline(handle).isPlaying(); });
    }

    static std::string ended(PlayerHandle handle) {
        return "endPlayEvent(" + std::to_string(handle) + ")";
    }

    testing_support::TempDir dir_;
    host_testing::RecordingCallbacks core_;
    std::unique_ptr<host::DesktopHost> host_;
};

TEST_F(AudioPlayerTest, PlaysToTheEndAndReportsItOnce) {
    const std::string tone = host_testing::makeTestSound(dir_.path(), 0.5);
    ASSERT_FALSE(tone.empty());
    const size_t pipelines = engine::MediaPipeline::livePipelines();
    host_->createWithFile(11, tone);
    host_->play(11);
    ASSERT_TRUE(waitUntilPlaying(11));
    host_testing::advanceEngine(0.3);
    engine::runPendingMainThreadTasks();
    EXPECT_TRUE(core_.received.empty());

    host_testing::advanceEngine(0.4);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !core_.received.empty(); }));
    EXPECT_EQ(core_.received, (std::vector<std::string>{ended(11)}));
    EXPECT_EQ(engine::MediaPipeline::livePipelines(), pipelines + 1);
    host_->dealloc(11);
    EXPECT_EQ(engine::MediaPipeline::livePipelines(), pipelines);
}

TEST_F(AudioPlayerTest, RateStartTimeAndLoopReachThePipeline) {
    const std::string tone = host_testing::makeTestSound(dir_.path(), 3.0);
    ASSERT_FALSE(tone.empty());
    // The order in which the core's player applies its settings.
    host_->createWithFile(21, tone);
    host_->setRate(21, 1.5f);
    host_->setCurrentTime(21, 1500);
    host_->setLoop(21, true);
    host_->play(21);
    ASSERT_TRUE(waitUntilPlaying(21));
    EXPECT_NEAR(static_cast<double>(pipeline(21).positionMs()), 1500.0, 30.0);
    EXPECT_DOUBLE_EQ(pipeline(21).appliedRate(), 1.5);

    // 1.5 s of sound left at rate 1.5 take 1 s; looping starts it over instead of ending.
    host_testing::advanceEngine(1.4);
    EXPECT_TRUE(testing_support::runMainThreadUntil([&] {
        return pipeline(21).isPrepared() && pipeline(21).positionMs() < 1000;
    })) << pipeline(21).positionMs();
    EXPECT_TRUE(pipeline(21).isPlaying());
    EXPECT_DOUBLE_EQ(pipeline(21).appliedRate(), 1.5);
    EXPECT_TRUE(core_.received.empty());
}

TEST_F(AudioPlayerTest, NoEndEventFollowsDealloc) {
    const std::string tone = host_testing::makeTestSound(dir_.path(), 0.3);
    ASSERT_FALSE(tone.empty());
    const size_t pipelines = engine::MediaPipeline::livePipelines();
    host_->createWithFile(31, tone);
    host_->createWithFile(32, tone);
    host_->play(31);
    host_->play(32);
    ASSERT_TRUE(waitUntilPlaying(31));
    ASSERT_TRUE(waitUntilPlaying(32));
    // Both reach their end at the same engine moment; 31 is released before any main-thread
    // task runs, while its end report may already be on its way.
    engine::PlaybackClock::advance(0.5);
    host_->dealloc(31);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !core_.received.empty(); }));
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.received, (std::vector<std::string>{ended(32)}));
    EXPECT_EQ(host_->audioPlayers().count(), 1u);
    EXPECT_EQ(engine::MediaPipeline::livePipelines(), pipelines + 1);

    // A player still there when the host goes (the app quitting during a sound) goes with it.
    host_.reset();
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(engine::MediaPipeline::livePipelines(), pipelines);
}

// A sound that cannot be played: an error line, its error event and no end event, and the
// player can be released.
TEST_F(AudioPlayerTest, BadSourcesLogAnErrorReportItAndNeverEnd) {
    const std::string notMedia = dir_.file("noise.mp3");
    FILE* file = std::fopen(notMedia.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<html>not a sound</html>\n", file);
    std::fclose(file);
    // A sound cut to half its size by a truncated transfer is not in this table: the playback
    // layer sometimes neither fails nor ends on one (seen under AddressSanitizer on a busy
    // machine), which is why a card gives up on its sound after a bounded wait
    // (TrainingCardTest.ScreenMovesOnWhenTheAnswerSoundCannotBePlayed).
    const std::string cases[] = {dir_.file("missing.mp3"), notMedia, "http://127.0.0.1:1/word.mp3"};
    PlayerHandle handle = 40;
    for (const std::string& source : cases) {
        SCOPED_TRACE(source);
        engine::LogCapture log;
        ++handle;
        host_->createWithFile(handle, source);
        host_->setRate(handle, 1.0f);
        host_->setCurrentTime(handle, 500);
        host_->play(handle);
        // A source may fail only once playback moves, which needs the engine clock to move, as
        // the app's frames move it: each look at the log is also a frame. An address starts the
        // network source, slow to give up on a busy machine under a sanitizer: the bound is only
        // for a pipeline that never reports.
        const auto bound = std::chrono::minutes(2);
        const auto reported = [&] {
            if (log.containsFragment("audio: cannot play " + source + ": ") &&
                !core_.received.empty()) {
                return true;
            }
            engine::PlaybackClock::advance(1.0 / 60);
            return false;
        };
        ASSERT_TRUE(testing_support::runMainThreadUntil(reported, bound));
        host_testing::advanceEngine(1.0);
        engine::runPendingMainThreadTasks();
        EXPECT_TRUE(pipeline(handle).hasFailed());
        EXPECT_EQ(core_.received,
                  std::vector<std::string>{"errorPlayEvent(" + std::to_string(handle) + ")"});
        core_.received.clear();
        host_->dealloc(handle);
        engine::runPendingMainThreadTasks();
    }
    EXPECT_TRUE(core_.received.empty());
    EXPECT_EQ(host_->audioPlayers().count(), 0u);
}

}  // namespace
