#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "RecordingCallbacks.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/WallClock.h"
#include "engine/storage/FileSystem.h"
#include "engine/text/Label.h"
#include "host/desktop/DesktopHost.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

namespace {

using host::DesktopHost;
using host::SocialNetwork;

class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        engine::discardPendingMainThreadTasks();
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
        engine::BuildSettings::getInstance().clear();
        makeHost({.tablet = false, .headless = true, .scaledpi = 1, .minimizeWindow = nullptr});
    }

    void TearDown() override {
        host_.reset();
        engine::BuildSettings::getInstance().clear();
        engine::FileSystem::getInstance().setWritablePath("");
        engine::discardPendingMainThreadTasks();
    }

    void makeHost(DesktopHost::Options options) {
        host_.reset();
        host_ = std::make_unique<DesktopHost>(std::move(options));
        host_->setCallbacks(&core_);
    }

    testing_support::TempDir dir_;
    host_testing::RecordingCallbacks core_;
    std::unique_ptr<DesktopHost> host_;
};

TEST_F(DesktopHostTest, DeviceAndVersionsComeFromTheBuildAndTheSystem) {
    EXPECT_FALSE(host_->isTablet());
    EXPECT_EQ(host_->getApplicationVersion(), ZINTRA_PROJECT_VERSION);
    EXPECT_EQ(host_->getOSVersion().rfind("Linux ", 0), 0u) << host_->getOSVersion();

    int minimised = 0;
    makeHost({.tablet = true, .headless = false, .minimizeWindow = [&] { ++minimised; }});
    EXPECT_TRUE(host_->isTablet());
    host_->showHomescreen();
    EXPECT_EQ(minimised, 1);
}

TEST_F(DesktopHostTest, BackKeyAndDeepLinksReachTheCoreLater) {
    host_->pressBackKey();
    host_->openDeeplink("zintra://lesson?id=7");
    EXPECT_TRUE(core_.received.empty());
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.received, (std::vector<std::string>{
                                  "backKeyPressed()", "openDeeplinkNative(zintra://lesson?id=7)"}));
}

TEST_F(DesktopHostTest, AnalyticsFileHoldsExactlyTheEventsSent) {
    host_->sendEvent("analytics_login_social");
    host_->identifyExponeaCustomer("42", "teacher");
    host_->sendExponeaEvent("activation", {"product_id", "курс \"A1\"", "exercise", "6"});
    host_->sendEvent("");

    std::ifstream file(host_->analyticsFilePath());
    ASSERT_TRUE(file.good());
    EXPECT_EQ(host_->analyticsFilePath(), dir_.file("analytics.jsonl"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 4u);

    std::vector<std::string> described;
    for (const std::string& line : lines) {
        rapidjson::Document record;
        ASSERT_FALSE(record.Parse(line.c_str()).HasParseError()) << line;
        ASSERT_TRUE(record["time_ms"].IsInt64());
        std::string text = record["call"].GetString();
        for (const char* key : {"name", "customer_id", "app"}) {
            if (record.HasMember(key)) {
                text += std::string(" ") + key + "=" + record[key].GetString();
            }
        }
        if (record.HasMember("list")) {
            for (const auto& item : record["list"].GetArray()) {
                text += std::string(" [") + item.GetString() + "]";
            }
        }
        described.push_back(text);
    }
    EXPECT_EQ(described,
              (std::vector<std::string>{
                  "sendEvent name=analytics_login_social",
                  "identifyExponeaCustomer customer_id=42 app=teacher",
                  "sendExponeaEvent name=activation [product_id] [курс \"A1\"] [exercise] [6]",
                  "sendEvent name="}));
}

TEST_F(DesktopHostTest, SignInAnswersFromSettingsOrFailsWithALogLine) {
    auto& settings = engine::BuildSettings::getInstance();
    settings.set("vk_login_token", "vk-secret-token");
    settings.set("vk_login_user_id", "77");
    settings.set("google_login_code", "gp-secret-code");
    settings.set("facebook_login_token", "only-a-token");

    engine::LogCapture log;
    host_->startLogin(SocialNetwork::VK);
    host_->startLogin(SocialNetwork::Google);
    host_->startLogin(SocialNetwork::Facebook);
    EXPECT_TRUE(core_.received.empty());
    engine::runPendingMainThreadTasks();

    EXPECT_EQ(core_.received,
              (std::vector<std::string>{"vkLoginSuccessfull(vk-secret-token, 77, )",
                                        "gpLoginSuccessfull(gp-secret-code)", "fbLoginError()"}));
    EXPECT_TRUE(log.contains(
        "host: Facebook sign-in is not available on the desktop (facebook_login_token and "
        "facebook_login_user_id are not set)"));
    EXPECT_FALSE(log.containsFragment("secret"));
    EXPECT_FALSE(log.containsFragment("only-a-token"));
}

TEST_F(DesktopHostTest, HeadlessAlertsAreAnsweredFromTheScriptThenTheSettingAndLogged) {
    engine::BuildSettings::getInstance().set("headless_alert_answer", "2");
    host_->queueAlertAnswer(1);
    host_->queueAlertAnswer(3);  // no third caption: the first one answers

    engine::LogCapture log;
    const std::string first = host_->showNativeAlert("Выход", "Выйти?", "Нет", "Да", "");
    const std::string second = host_->showNativeAlert("Выход", "Выйти?", "Нет", "Да", "");
    const std::string third = host_->showNativeAlert("Выход", "Выйти?", "Нет", "Да", "");
    const std::string fourth = host_->showNativeAlert("Пусто", "", "", "", "");
    EXPECT_TRUE(core_.received.empty());
    engine::runPendingMainThreadTasks();
    engine::runPendingMainThreadTasks();

    EXPECT_EQ(core_.received, (std::vector<std::string>{
                                  "alertDidDismiss(" + first + ", -2)",
                                  "alertDidDismiss(" + second + ", -2)",
                                  "alertDidDismiss(" + third + ", -1)",
                                  "alertDidDismiss(" + fourth + ", 0)",
                              }));
    EXPECT_TRUE(log.contains("host: alert \"Выход\" answered \"Нет\" without a person"));
    EXPECT_TRUE(log.contains("host: alert \"Выход\" answered \"Да\" without a person"));
    EXPECT_TRUE(log.contains("host: alert \"Пусто\" answered \"\" without a person"));
}

TEST_F(DesktopHostTest, ReportsWaitingForADestroyedHostAreDropped) {
    host_->showNativeAlert("t", "m", "Нет", "Да", "");
    host_->startLogin(SocialNetwork::Google);
    host_.reset();
    engine::runPendingMainThreadTasks();
    engine::runPendingMainThreadTasks();
    EXPECT_TRUE(core_.received.empty());
}

}  // namespace

// Alerts of a host with a window: drawn over the running scene of a headless engine.
class DrawnAlertTest : public DesktopHostTest {
protected:
    void SetUp() override {
        DesktopHostTest::SetUp();
        makeHost(
            {.tablet = false, .headless = false, .scaledpi = 1.35f, .minimizeWindow = nullptr});
    }

    // Shows an alert and lets its task run: the view drawn now.
    host::AlertView* show(const std::string& title, const std::string& message,
                          const std::string& negative, const std::string& positive,
                          const std::string& neutral, std::string* id = nullptr) {
        const std::string shown =
            host_->showNativeAlert(title, message, negative, positive, neutral);
        if (id) {
            *id = shown;
        }
        engine_.advanceFrames(1);
        return host_->shownAlerts().empty() ? nullptr : host_->shownAlerts().back().get();
    }

    static engine::Vec2 centreOf(const engine::Rect& rect) {
        return {rect.getMidX(), rect.getMidY()};
    }

    testing_support::EngineHarness engine_;
};

TEST_F(DrawnAlertTest, EachButtonAnswersWithItsCaptionsCodeAndTheAlertGoes) {
    const struct {
        int place;
        std::string expected;
    } cases[] = {{1, "-2"}, {2, "-1"}, {3, "-3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        core_.received.clear();
        std::string id;
        host::AlertView* alert =
            show("Выход", "Вы действительно хотите выйти из профиля?", "Нет", "Да", "Позже", &id);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getParent(), &engine_.scene());
        engine_.tap(centreOf(alert->buttonWorldRect(c.place)));
        engine_.advanceFrames(2);
        EXPECT_EQ(core_.received,
                  std::vector<std::string>{"alertDidDismiss(" + id + ", " + c.expected + ")"});
        EXPECT_TRUE(host_->shownAlerts().empty());
    }
}

TEST_F(DrawnAlertTest, TouchesOutsideItsButtonsReachNothingBeneath) {
    int beneath = 0;
    auto listener = engine::TouchListenerOneByOne::create();
    listener->onTouchBegan = [&beneath](const engine::Touch&) {
        ++beneath;
        return true;
    };
    engine_.director().getEventDispatcher().addListener(listener, &engine_.scene());
    host::AlertView* alert = show("Выход", "Выйти?", "Нет", "Да", "");
    ASSERT_NE(alert, nullptr);
    const engine::Rect panel = alert->panelWorldRect();
    engine_.tap({10, 10});                                // the dimmed screen
    engine_.tap({panel.getMidX(), panel.getMaxY() - 5});  // the panel's top edge
    engine_.advanceFrames(2);
    EXPECT_EQ(beneath, 0);
    EXPECT_TRUE(core_.received.empty());
    EXPECT_EQ(host_->shownAlerts().size(), 1u);
    // A finger that leaves the button before it lifts presses nothing.
    engine_.touchDown(centreOf(alert->buttonWorldRect(2)));
    engine_.touchUp({10, 10});
    engine_.advanceFrames(2);
    EXPECT_TRUE(core_.received.empty());
}

TEST_F(DrawnAlertTest, TitleAndWrappedMessageLieInsideThePanelOnTheScreen) {
    const std::string message =
        "Не удалось отправить сообщение. Проверьте подключение к интернету и попробуйте ещё "
        "раз: текст сообщения сохранён и будет отправлен, когда сеть появится снова.";
    host::AlertView* alert = show("Ошибка", message, "", "OK", "");
    ASSERT_NE(alert, nullptr);
    const engine::Rect panel = alert->panelWorldRect();
    const engine::Size visible = engine_.director().getVisibleSize();
    EXPECT_GT(panel.getMinX(), 0);
    EXPECT_LT(panel.getMaxX(), visible.width);
    EXPECT_GT(panel.getMinY(), 0);
    EXPECT_LT(panel.getMaxY(), visible.height);
    std::vector<const engine::Label*> labels;
    for (const auto& child : alert->getChildren()) {
        if (const auto* label = dynamic_cast<const engine::Label*>(child.get())) {
            labels.push_back(label);
        }
    }
    ASSERT_EQ(labels.size(), 3u);  // title, message, caption
    EXPECT_EQ(labels[0]->getString(), "Ошибка");
    EXPECT_EQ(labels[0]->getSystemFontName(), "SegoeUI-Bold");
    EXPECT_EQ(labels[1]->getString(), message);
    EXPECT_GE(labels[1]->getStringNumLines(), 3);
    for (const engine::Label* label : labels) {
        SCOPED_TRACE(label->getString());
        const engine::Rect box = label->getWorldBoundingBox();
        EXPECT_GE(box.getMinX(), panel.getMinX());
        EXPECT_LE(box.getMaxX(), panel.getMaxX());
        EXPECT_GE(box.getMinY(), panel.getMinY());
        EXPECT_LE(box.getMaxY(), panel.getMaxY());
    }
    // Readable: the message's letters are as large as the app's texts (50 × 0.85 × 1.35).
    EXPECT_NEAR(labels[1]->getSystemFontSize(), 57.4, 0.5);
}

TEST_F(DrawnAlertTest, TheFrameBehindAnOpenAlertGoesOn) {
    auto loader = engine::Node::create();
    engine_.scene().addChild(loader);
    loader->runAction(engine::RepeatForever::create(engine::MoveBy::create(1, {100, 0})));
    ASSERT_NE(show("Выход", "Выйти?", "Нет", "Да", ""), nullptr);
    const float before = loader->getPositionX();
    engine_.advanceSeconds(0.25);
    EXPECT_GT(loader->getPositionX(), before);
}

TEST_F(DrawnAlertTest, EscapeAndReturnAnswerTheTopmostAlertOnly) {
    EXPECT_FALSE(host_->takeKey(true));  // nothing shown: the key is the screen's
    std::string first;
    std::string second;
    show("Первое", "", "Нет", "Да", "", &first);
    show("Второе", "", "Нет", "Да", "", &second);
    EXPECT_TRUE(host_->takeKey(true));
    engine_.advanceFrames(1);
    EXPECT_TRUE(host_->takeKey(false));
    engine_.advanceFrames(1);
    EXPECT_EQ(core_.received, (std::vector<std::string>{"alertDidDismiss(" + second + ", -2)",
                                                        "alertDidDismiss(" + first + ", -1)"}));
    // A message box has one button: either key closes it.
    host_->showMessageBox("Пользователь с такими данными не найден", "Ошибка");
    ASSERT_EQ(host_->shownAlerts().size(), 1u);
    EXPECT_TRUE(host_->takeKey(true));
    EXPECT_TRUE(host_->shownAlerts().empty());
}

TEST_F(DrawnAlertTest, AnAlertStaysOverANewRunningScene) {
    host::AlertView* alert = show("Выход", "Выйти?", "Нет", "Да", "");
    ASSERT_NE(alert, nullptr);
    auto next = engine::Scene::create();
    engine_.director().replaceScene(next);
    engine_.advanceFrames(2);
    EXPECT_EQ(alert->getParent(), next.get());
    engine_.tap(centreOf(alert->buttonWorldRect(2)));
    engine_.advanceFrames(2);
    ASSERT_EQ(core_.received.size(), 1u);
}

TEST_F(DrawnAlertTest, AQueuedScriptAnswerIsGivenInsteadOfDrawing) {
    host_->queueAlertAnswer(2);
    std::string id;
    EXPECT_EQ(show("Выход", "Выйти?", "Нет", "Да", "", &id), nullptr);
    engine_.advanceFrames(1);
    EXPECT_EQ(core_.received, std::vector<std::string>{"alertDidDismiss(" + id + ", -1)"});
}
namespace {

// The reminder waits for its time on the device's calendar clock; with no notification
// service answering on the session bus it is dropped with a log line, and the app goes on.
TEST_F(DesktopHostTest, AReminderShowsWhenItsTimeComesOrIsDroppedWithALogLine) {
    testing_support::EngineHarness engine;
    const char* const oldBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = oldBus != nullptr ? oldBus : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.file("no-bus")).c_str(), 1);
    const std::string text = "Пора заниматься: 5 минут, и серия продолжится";
    engine::LogCapture log;
    const int64_t now = engine::wallClockSeconds();

    host_->scheduleReminder(now + 3600, text);
    EXPECT_TRUE(log.containsFragment("host: reminder scheduled for "));
    EXPECT_TRUE(log.containsFragment(": " + text));
    engine.advanceSeconds(3 * host::DesktopReminder::kCheckSeconds);
    EXPECT_FALSE(log.containsFragment("host: reminder not shown"));  // not yet

    // Cancelled: its time passes without it.
    host_->cancelReminder();
    engine::setWallClockOffset(7200);
    engine.advanceSeconds(2 * host::DesktopReminder::kCheckSeconds);
    EXPECT_FALSE(log.containsFragment("host: reminder not shown"));

    // Scheduled again, its time comes: no service answers, one log line, nothing more.
    host_->scheduleReminder(now + 3600, text);
    engine.advanceSeconds(2 * host::DesktopReminder::kCheckSeconds);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind(
                                           "host: reminder not shown: no notification service "
                                           "answered",
                                           0) == 0;
                            }),
              1);
    engine::setWallClockOffset(0);
    host_.reset();
    if (oldBus != nullptr) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace
