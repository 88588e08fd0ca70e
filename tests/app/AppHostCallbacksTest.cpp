/*
 * Fires host events through the scripted host and checks where each one ends up: the login
 * receiver, the connection state, the current screen or the system URL opener. The fixture builds
 * the base scene, and each test then creates its own AppDelegate, whose hostCallbacks() becomes
 * the object the scripted host calls. After firing, a test drains the main thread's tasks before
 * it looks at results. The registration lasts as long as the delegate does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTestEnvironment.h"
#include "api/ConnectionStatusHelper.h"
#include "app/AppDelegate.h"
#include "app/SceneManager.h"
#include "app/SocialLoginReceiver.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"

namespace {

// Flattens every call into one string, so a single comparison covers the arguments, the number of
// calls and their order.
class RecordingLogin : public SocialLoginReceiver {
public:
    void sendSocialInfoToServer(int network, const std::string& token,
                                const std::string& socialUserId,
                                const std::string& email) override {
        // A value that was not given leaves its place empty: "2:code::" is network 2 with token
        // "code", no user id and no email.
        events.push_back(std::to_string(network) + ":" + token + ":" + socialUserId + ":" + email);
    }
    void socialLoginError() override { events.push_back("error"); }
    std::vector<std::string> events;
};

class AppHostCallbacksTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        // Requests made while a test runs stay on the loopback interface.
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
        buildBaseScene();
    }
};

TEST_F(AppHostCallbacksTest, HostEventsReachTheirOwners) {
    AppDelegate app;
    ASSERT_EQ(scripted.getCallbacks(), &app.hostCallbacks());
    RecordingLogin login;

    // Social sign-in: dropped without a receiver, routed with one.
    scripted.fire([](host::HostCallbacks& core) { core.fbLoginError(); });
    // Drained before the receiver is set; otherwise the first error could still be pending and
    // show up in login.events.
    engine::runPendingMainThreadTasks();
    app.hostCallbacks().setSocialLoginReceiver(&login);
    scripted.fire([](host::HostCallbacks& core) { core.fbLoginSuccessfull("fbt", "7"); });
    scripted.fire([](host::HostCallbacks& core) { core.vkLoginSuccessfull("vkt", "8", "a@b.ru"); });
    scripted.fire([](host::HostCallbacks& core) { core.gpLoginSuccessfull("code"); });
    scripted.fire([](host::HostCallbacks& core) { core.vkLoginError(); });
    scripted.fire([](host::HostCallbacks& core) { core.gpLoginError(); });
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(login.events, (std::vector<std::string>{"0:fbt:7:", "1:vkt:8:a@b.ru",
                                                      "2:code::", "error", "error"}));

    // Connection: the probe answer marks the server reachable; a loss marks it gone.
    ASSERT_FALSE(
        engine::FileSystem::getInstance().isDirectoryExist(writablePath() + "unfinishedCache"));
    // The answer has to be scripted before the connect event, which triggers the probe.
    scripted.setProbeAnswer(true);
    scripted.fire([](host::HostCallbacks& core) { core.connectEvent(true); });
    engine::runPendingMainThreadTasks();
    // A second round also runs what was posted during the first one.
    engine::runPendingMainThreadTasks();
    EXPECT_TRUE(ConnectionStatusHelper::isInternetConnected(false));
    // The regained server resumed the download queue, which keeps its files here.
    EXPECT_TRUE(
        engine::FileSystem::getInstance().isDirectoryExist(writablePath() + "unfinishedCache"));
    scripted.fire([](host::HostCallbacks& core) { core.disconnectEvent(); });
    engine::runPendingMainThreadTasks();
    EXPECT_FALSE(ConnectionStatusHelper::isInternetConnected(false));

    // Back key to the current screen.
    registerProbeScene(SceneType::CategoryList);
    SceneManager::replaceScene(SceneType::CategoryList);
    scripted.fire([](host::HostCallbacks& core) { core.backKeyPressed(); });
    engine::runPendingMainThreadTasks();
    // The cast holds because CategoryList was registered as a probe scene just above.
    EXPECT_EQ(static_cast<ProbeScene*>(SceneManager::getCurrScene())->backCount, 1);

    // A deep link no screen handles goes to the system.
    std::vector<std::string> opened;
    engine::Application::getInstance().setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    scripted.fire(
        [](host::HostCallbacks& core) { core.openDeeplinkNative("https://zintra.example/x"); });
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(opened, std::vector<std::string>{"https://zintra.example/x"});
    // The opener captures the local vector by reference and Application outlives this test, so it
    // is taken out before the vector goes away.
    engine::Application::getInstance().setUrlOpener(nullptr);
}

TEST_F(AppHostCallbacksTest, RegistrationsEndWithTheDelegate) {
    {
        AppDelegate app;
        EXPECT_EQ(scripted.getCallbacks(), &app.hostCallbacks());
    }
    // The delegate left its scope, so no pointer to its destroyed callbacks may remain.
    EXPECT_EQ(scripted.getCallbacks(), nullptr);
}

}  // namespace
