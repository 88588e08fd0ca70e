#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ShellTestEnvironment.h"
#include "api/ApiManager.h"
#include "api/ZintraStringUtils.h"
#include "app/AppDelegate.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "app/TeacherBlockPopup.h"
#include "app/TeacherBottomPanel.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "media/HttpRequestProgress.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

namespace {

std::string escaped(const std::string& text) {
    char* value = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = value != nullptr ? value : "";
    curl_free(value);
    return result;
}

size_t countUpdatePopups() {
    size_t count = 0;
    for (const auto& child : SceneManager::getMainScene()->getChildren()) {
        count += dynamic_cast<TeacherBlockPopup*>(child.get()) != nullptr ? 1 : 0;
    }
    return count;
}

// The real launch sequence (AppDelegate) against a real reference server over the sample
// course, with the scripted host.
class LaunchTest : public ShellTestEnvironment {
protected:
    void startServer(const std::vector<std::string>& args = {}) {
        server = std::make_unique<testing_support::ServerProcess>(serverDir.path(), args);
        ASSERT_TRUE(server->ok()) << server->error();
        auto& settings = engine::BuildSettings::getInstance();
        ASSERT_TRUE(settings.loadFile(ZINTRA_SOURCE_DIR "/config/zintra.conf"));
        settings.set("production_base_url", server->url());
        settings.set("userphoto_base_url", server->url() + "/media/userphoto/");
        engine::FileSystem::getInstance().setSearchPaths({"login_res", "fonts"});
    }

    // Signs the demo learner in on the server (the session cookie stays in the HTTP client)
    // and leaves a cached user, as an earlier run of the app would have.
    void signInEarlier() {
        const std::string url =
            server->url() + "/api/auth.php?email=" +
            escaped(ZintraStringUtils::getBase64Encrypted("demo@example.com")) +
            "&password=" + escaped(ZintraStringUtils::getBase64Encrypted("demo"));
        auto request = std::make_shared<engine::HttpRequest>();
        request->url = url;
        int outcome = 0;
        request->callback = [&](const engine::HttpResponse& response) {
            const std::string body(response.data.begin(), response.data.end());
            outcome = response.succeed && body.find("error_code") == std::string::npos ? 1 : -1;
        };
        engine::HttpClient::getInstance().send(request);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return outcome != 0; }));
        ASSERT_EQ(outcome, 1);
        writeCachedUser(1);
        auto& settings = engine::SettingsStore::getInstance();
        settings.setBool("empty_scene_shown", true);
        settings.flush();
    }

    // Until the signed-in user's refresh has brought the server's record.
    static bool waitForServerUser() {
        return testing_support::runMainThreadUntil(
            [] { return ApiManager::getInstance()->userInfo.user_email == "demo@example.com"; });
    }

    testing_support::TempDir serverDir;
    std::unique_ptr<testing_support::ServerProcess> server;
};

TEST_F(LaunchTest, FreshStartShowsThePlaceholderThenWhatTheRuleGives) {
    startServer();
    engine::LogCapture log;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(engine::FileSystem::getInstance().getSearchPaths(),
              (std::vector<std::string>{"assets/", "login_res/", "fonts/"}));
    EXPECT_EQ(engine::HttpClient::getInstance().getTimeoutForConnect(), 60);
    EXPECT_EQ(engine::HttpClient::getInstance().getTimeoutForRead(), 60);

    ASSERT_EQ(SceneManager::getCurrSceneType(), SceneType::StartEmptyScene);
    auto* placeholder = SceneManager::getCurrScene();
    EXPECT_NE(placeholder->getChildByName("loader"), nullptr);
    EXPECT_EQ(placeholder->getContentSize(), ScreenConfig::getScreenSize());
    engine().advanceFrames(3);

    // The refresh ends signed out; the intro does not exist in this build, so the content
    // area stays empty, and both steps say so in the log.
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [] { return SceneManager::getCurrSceneType() != SceneType::StartEmptyScene; }));
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::None);
    EXPECT_TRUE(log.contains("SceneManager: first screen 1"));
    EXPECT_TRUE(log.contains("SceneManager: screen 1 is not available in this build"));
    EXPECT_FALSE(ApiManager::getInstance()->isSignedIn());
    // The sign-out of a refresh without a user wipes the store: the next start shows the
    // placeholder again.
    EXPECT_FALSE(engine::SettingsStore::getInstance().getBool("empty_scene_shown", false));
}

TEST_F(LaunchTest, FreshStartLeadsToTheIntroOnceItExists) {
    startServer();
    registerProbeScene(SceneType::MainIntroView);
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_EQ(SceneManager::getCurrSceneType(), SceneType::StartEmptyScene);
    ASSERT_TRUE(testing_support::runMainThreadUntil(
        [] { return SceneManager::getCurrSceneType() == SceneType::MainIntroView; }));
    // A login screen: top panel, no tab bar.
    EXPECT_TRUE(SceneManager::getTopPanel()->isVisible());
    EXPECT_FALSE(SceneManager::getBottomPanel()->isVisible());
}

TEST_F(LaunchTest, CachedUserOpensTheRememberedScreenAndStaysSignedIn) {
    startServer();
    signInEarlier();
    engine::SettingsStore::getInstance().setInt("last_opened_scene", 8);
    registerProbeScene(SceneType::CategoryList);
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
    auto* panel = SceneManager::getBottomPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(panel->getChildByName("avatar"), nullptr);
    EXPECT_NE(panel->getChildByName("mask"), nullptr);

    ASSERT_TRUE(waitForServerUser());
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
    EXPECT_FALSE(ApiManager::getInstance()->getCoursePreviews().empty());
    EXPECT_EQ(engine::SettingsStore::getInstance().getInt("last_opened_scene", 0), 8);
}

TEST_F(LaunchTest, RememberedScreenMissingFromTheBuildLeavesTheContentEmpty) {
    startServer();
    signInEarlier();
    engine::SettingsStore::getInstance().setInt("last_opened_scene", 9);
    engine::LogCapture log;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::None);
    // A screen without an entry is not one to reopen: the rule falls back to the course list,
    // which this build has not either.
    EXPECT_TRUE(log.contains("SceneManager: first screen 7"));
    EXPECT_TRUE(log.contains("SceneManager: screen 7 is not available in this build"));
    EXPECT_TRUE(SceneManager::getBottomPanel()->isVisible());
    ASSERT_TRUE(waitForServerUser());
}

TEST_F(LaunchTest, UpdatePopupOncePerRunAndLifecycleHooks) {
    startServer({"--set", "server_min_version=99.0"});
    signInEarlier();
    registerProbeScene(SceneType::CourseListScene);
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto* screen = static_cast<ProbeScene*>(SceneManager::getCurrScene());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testing_support::runMainThreadUntil([] { return countUpdatePopups() == 1; }));
    EXPECT_TRUE(ApiManager::getInstance()->minVersionPopupShown);

    app.applicationDidEnterBackground();
    EXPECT_EQ(screen->backgroundCount, 1);
    EXPECT_TRUE(engine::Application::getInstance().isPaused());

    ApiManager::getInstance()->userInfo.user_email.clear();
    app.applicationWillEnterForeground();
    EXPECT_EQ(screen->foregroundCount, 1);
    EXPECT_FALSE(engine::Application::getInstance().isPaused());
    // The foreground refresh brings the same demand; the popup is not shown again.
    ASSERT_TRUE(waitForServerUser());
    EXPECT_EQ(countUpdatePopups(), 1u);
}

}  // namespace
