#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

#include "RecordingCallbacks.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "host/desktop/DesktopHost.h"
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
        makeHost({.tablet = false, .headless = true, .minimizeWindow = nullptr});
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
