#include <gtest/gtest.h>

#include <memory>

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/VideoPlayer.h"
#include "support/EngineHarness.h"

namespace {

TEST(ApplicationTest, ScreenMetricsComeFromTheDevice) {
    testing_support::EngineHarness engine(engine::DeviceProfile::tablet());
    auto& app = engine::Application::getInstance();
    EXPECT_EQ(app.getVisibleSizeInPixels(), engine::Size(1536, 2048));
    EXPECT_FLOAT_EQ(app.getDPI(), 264);
    EXPECT_FLOAT_EQ(app.getDesignResolutionSize().width, 1536);
    EXPECT_NEAR(app.getDesignResolutionSize().height, 2048, 0.01);
    app.setCurrentLanguageCode("ru");
    EXPECT_EQ(app.getCurrentLanguageCode(), "ru");
    app.setCurrentLanguageCode("");
}

TEST(ApplicationTest, OpensOnlyWebAndMailUrlsAndLogsThemWithoutCredentials) {
    testing_support::EngineHarness engine;
    auto& app = engine::Application::getInstance();
    std::vector<std::string> opened;
    app.setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    engine::LogCapture log;
    EXPECT_TRUE(app.openURL("https://user:secret@example.org/timetable"));
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    EXPECT_FALSE(app.openURL("javascript:alert(1)"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://user:secret@example.org/timetable"}));
    EXPECT_TRUE(log.contains("Application: open URL https://example.org/timetable"));
    EXPECT_FALSE(log.containsFragment("secret"));

    EXPECT_TRUE(app.openURL("https://example.org/timetable?lesson_id=5&autologin_key=k3y#top"));
    EXPECT_EQ(opened.back(), "https://example.org/timetable?lesson_id=5&autologin_key=k3y#top");
    EXPECT_EQ(log.lines().back(), "Application: open URL https://example.org/timetable");
    EXPECT_FALSE(log.containsFragment("k3y"));
    app.setUrlOpener(nullptr);
}

TEST(ApplicationTest, MessageBoxGoesToTheHandlerAndPauseStopsTheClockwork) {
    testing_support::EngineHarness engine;
    auto& app = engine::Application::getInstance();
    std::string shown;
    app.setMessageBoxHandler(
        [&](const std::string& text, const std::string& title) { shown = title + ": " + text; });
    app.showMessageBox("Нет соединения", "Ошибка");
    EXPECT_EQ(shown, "Ошибка: Нет соединения");
    app.setMessageBoxHandler(nullptr);

    int ticks = 0;
    engine.scene().schedule([&](float) { ++ticks; }, "tick");
    app.pause();
    engine.advanceFrames(3);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(app.isPaused());
    app.resume();
    engine.advanceFrames(2);
    EXPECT_EQ(ticks, 2);
}

// A backend that plays nothing: it hands out one red frame and reports what it is told.
class StillBackend : public engine::VideoBackend {
public:
    void setFileName(const std::string&) override {}
    void setURL(const std::string&) override {}
    void play() override {
        playing_ = true;
        notify(engine::VideoEvent::Playing);
    }
    void pause() override { notify(engine::VideoEvent::Paused); }
    void resume() override { play(); }
    void stop() override {
        playing_ = false;
        notify(engine::VideoEvent::Stopped);
    }
    void seekTo(int64_t ms) override { position_ = ms; }
    bool isPlaying() const override { return playing_; }
    int64_t getCurrentTimeMs() const override { return position_; }
    int64_t getDurationMs() const override { return 10000; }
    int getVideoWidth() const override { return 4; }
    int getVideoHeight() const override { return 2; }
    uint64_t getFrameSerial() const override { return 1; }
    bool copyFrame(engine::VideoFrame& frame) const override {
        frame.width = 4;
        frame.height = 2;
        frame.serial = 1;
        frame.rgba.assign(4 * 2 * 4, 0);
        for (size_t i = 0; i < frame.rgba.size(); i += 4) {
            frame.rgba[i] = 255;
            frame.rgba[i + 3] = 255;
        }
        return true;
    }

private:
    bool playing_ = false;
    int64_t position_ = 0;
};

TEST(VideoPlayerTest, DrawsTheLatestFrameFittedAndReportsEvents) {
    testing_support::EngineHarness engine(engine::DeviceProfile{200, 200, 160});
    engine.director().setDesignWidth(200);
    auto player = engine::VideoPlayer::create(std::make_unique<StillBackend>());
    ASSERT_TRUE(player);
    player->setContentSize({200, 200});
    player->setAnchorPoint({0, 0});
    player->setKeepAspectRatioEnabled(true);  // 4:2 into a square: a band 100 high
    std::vector<engine::VideoPlayer::EventType> events;
    player->addEventListener(
        [&](engine::Ref*, engine::VideoPlayer::EventType e) { events.push_back(e); });
    engine.scene().addChild(player);
    player->play();
    player->seekTo(2.5f);
    EXPECT_EQ(player->getCurrentTimeMs(), 2500);
    player->stop();
    EXPECT_EQ(events, (std::vector<engine::VideoPlayer::EventType>{
                          engine::VideoPlayer::EventType::PLAYING,
                          engine::VideoPlayer::EventType::STOPPED}));

    auto renderer = engine::Renderer::create(200, 200, 1);
    renderer->renderScene(engine.scene(), {0, 0, 0, 255});
    const engine::Image image = renderer->readPixels();
    EXPECT_EQ(image.pixel(100, 100)[0], 255);  // inside the fitted band
    EXPECT_EQ(image.pixel(100, 20)[0], 0);     // above it: letterbox
}

}  // namespace
