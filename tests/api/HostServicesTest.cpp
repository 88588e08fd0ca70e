#include <gtest/gtest.h>

#include "ApiTestEnvironment.h"
#include "api/BaseUrlHelper.h"
#include "api/ConnectionStatusHelper.h"
#include "api/CookiesHelper.h"
#include "api/DownloadQueueControl.h"
#include "api/ParametersManager.h"
#include "api/ZintraStringUtils.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "host/scripted/ScriptedHost.h"
#include "support/Wait.h"

namespace {

using Call = host::ScriptedHost::Call;

class RecordingDownloadQueue : public DownloadQueueControl {
public:
    void resumeDownloads() override { events.push_back("resume"); }
    void stopAllDownloads() override { events.push_back("stop"); }
    std::vector<std::string> events;
};

class HostServicesTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        host::setHost(&scripted);
        scripted.setVersions("2.5.1", "12");
    }
    void TearDown() override {
        ConnectionStatusHelper::setDownloadQueue(nullptr);
        ConnectionStatusHelper::setDisconnectState();
        host::setHost(nullptr);
        ApiTestEnvironment::TearDown();
    }

    host::ScriptedHost scripted;
};

TEST_F(HostServicesTest, StatsStringNamesTheDeviceAndVersion) {
    // The device class is the app's one tablet rule over the screen, whatever the host says.
    auto& director = engine::Director::getInstance();
    const engine::DeviceProfile before = director.getDeviceProfile();
    director.setDeviceProfile(engine::DeviceProfile::phone());
    scripted.setTablet(true);
    EXPECT_EQ(ZintraStringUtils::statsString(false),
              "?app_id=teacher&platform=android&app_version=2.5.1&device_type=phone&app=teacher"
              "&version=2.5.1");
    director.setDeviceProfile(engine::DeviceProfile::tablet());
    scripted.setTablet(false);
    EXPECT_EQ(ZintraStringUtils::statsString(true),
              "&app_id=teacher&platform=android&app_version=2.5.1&device_type=tablet&app=teacher"
              "&version=2.5.1");
    director.setDeviceProfile(before);
}

TEST_F(HostServicesTest, ConfigurationValuesFollowTheAppVersion) {
    const std::string value = "param(ios,all,5);param(android,2.5.1,2);param(all,all,7)";
    EXPECT_EQ(ParametersManager::getParameterValue(value), "2");
    scripted.setVersions("3.0", "12");
    EXPECT_EQ(ParametersManager::getParameterValue(value), "7");
}

TEST_F(HostServicesTest, ConnectionEventsDriveStateProbeAndDownloads) {
    useServer("http://127.0.0.1:9");
    RecordingDownloadQueue downloads;
    ConnectionStatusHelper::setDownloadQueue(&downloads);
    engine::LogCapture log;

    EXPECT_FALSE(ConnectionStatusHelper::isInternetConnected(false));
    EXPECT_TRUE(scripted.callsNamed("checkConnection").empty());
    EXPECT_FALSE(ConnectionStatusHelper::isInternetConnected(true));
    EXPECT_EQ(scripted.callsNamed("checkConnection"),
              (std::vector<Call>{{"checkConnection", {"http://127.0.0.1:9/api/server.php"}}}));

    ConnectionStatusHelper::connectEvent(true);
    EXPECT_TRUE(ConnectionStatusHelper::isWiFi());
    EXPECT_EQ(scripted.callsNamed("checkConnection").size(), 2u);
    EXPECT_FALSE(ConnectionStatusHelper::isInternetConnected(false));

    ConnectionStatusHelper::connectEventInner();
    EXPECT_TRUE(ConnectionStatusHelper::isInternetConnected(true));
    EXPECT_EQ(scripted.callsNamed("checkConnection").size(), 2u);

    ConnectionStatusHelper::disconnectEvent();
    EXPECT_FALSE(ConnectionStatusHelper::isInternetConnected(false));
    EXPECT_FALSE(ConnectionStatusHelper::isWiFi());
    ConnectionStatusHelper::connectEventInner();
    EXPECT_EQ(downloads.events, (std::vector<std::string>{"resume", "stop", "resume"}));
    EXPECT_TRUE(log.contains("connectEvent wifi"));
    EXPECT_TRUE(log.contains("connectEventInner"));
    EXPECT_TRUE(log.contains("disconnectEvent"));
}

TEST_F(HostServicesTest, TestModeSwitchesTheServerForTheNextRequest) {
    engine::BuildSettings::getInstance().set("production_base_url", "https://site.example");
    engine::BuildSettings::getInstance().set("test_base_url", "https://u:secret@test.example/");
    EXPECT_FALSE(BaseUrlHelper::isTestMode());
    EXPECT_EQ(BaseUrlHelper::getBaseUrl(), "https://site.example");
    BaseUrlHelper::setTestModeEnabled(true);
    EXPECT_EQ(BaseUrlHelper::getBaseUrl(), "https://u:secret@test.example");
    engine::SettingsStore::destroyInstance();
    EXPECT_TRUE(BaseUrlHelper::isTestMode());
}

TEST_F(HostServicesTest, TestServerCredentialsNeverReachTheLog) {
    engine::BuildSettings::getInstance().set("test_base_url", "http://tester:pa55word@127.0.0.1:1");
    BaseUrlHelper::setTestModeEnabled(true);
    engine::LogCapture log;
    bool failed = false;
    ApiManager::getInstance()->requestCourseList([] {}, [&] { failed = true; });
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return failed; }));
    EXPECT_FALSE(log.containsFragment("pa55word"));
    EXPECT_FALSE(log.containsFragment("tester"));
}

TEST_F(HostServicesTest, SignOutClearsEverythingAndTellsTheHost) {
    useServer("http://127.0.0.1:1");
    writeCacheFile("user_data.json", R"({"ID": 5})");
    engine::SettingsStore::getInstance().setBool("testmode", false);
    engine::SettingsStore::getInstance().setBool("empty_scene_shown", true);
    auto* api = ApiManager::getInstance();
    api->minVersionPopupShown = true;
    ASSERT_EQ(api->userInfo.ID, 5);

    api->logout();
    EXPECT_EQ(api->userInfo.ID, -1);
    EXPECT_TRUE(api->minVersionPopupShown);
    EXPECT_FALSE(engine::FileSystem::getInstance().isDirectoryExist(api->getCacheDirectory()));
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey("empty_scene_shown"));
    engine::SettingsStore::destroyInstance();
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey("empty_scene_shown"));
    std::vector<Call> hostCalls;
    for (const auto& call : scripted.calls()) {
        if (call.name == "logout" || call.name == "clearCookies") {
            hostCalls.push_back(call);
        }
    }
    EXPECT_EQ(hostCalls, (std::vector<Call>{
                             {"logout", {"facebook"}}, {"logout", {"vk"}}, {"clearCookies", {}}}));
    CookiesHelper::flushCookies();
    EXPECT_EQ(scripted.callsNamed("flushCookies").size(), 1u);
}

}  // namespace
