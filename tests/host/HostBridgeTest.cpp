#include <gtest/gtest.h>

#include <memory>

#include "RecordingCallbacks.h"
#include "engine/base/MainThread.h"
#include "host/HostBridge.h"
#include "host/NativeAlertRegistry.h"
#include "host/scripted/ScriptedHost.h"

namespace {

using host::NativeAlertRegistry;
using host::ScriptedHost;
using host::SocialNetwork;

class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        engine::discardPendingMainThreadTasks();
        scripted_ = std::make_unique<ScriptedHost>();
        scripted_->setCallbacks(&core_);
        host::setHost(scripted_.get());
        NativeAlertRegistry::getInstance().clear();
    }

    void TearDown() override {
        host::setHost(nullptr);
        NativeAlertRegistry::getInstance().clear();
        engine::discardPendingMainThreadTasks();
    }

    host_testing::RecordingCallbacks core_;
    std::unique_ptr<ScriptedHost> scripted_;
};

TEST_F(HostBridgeTest, CallbacksArriveInALaterMainThreadTask) {
    scripted_->fire([](host::HostCallbacks& core) { core.backKeyPressed(); });
    scripted_->fire(
        [](host::HostCallbacks& core) { core.openDeeplinkNative("zintra://lesson/7"); });
    EXPECT_TRUE(core_.received.empty());
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.received, (std::vector<std::string>{"backKeyPressed()",
                                                        "openDeeplinkNative(zintra://lesson/7)"}));
}

TEST_F(HostBridgeTest, CallbacksOnTheirWayAreDroppedWhenUnregisteredOrBridgeGone) {
    scripted_->fire([](host::HostCallbacks& core) { core.disconnectEvent(); });
    scripted_->setCallbacks(nullptr);
    engine::runPendingMainThreadTasks();
    EXPECT_TRUE(core_.received.empty());

    scripted_->setCallbacks(&core_);
    scripted_->fire([](host::HostCallbacks& core) { core.disconnectEvent(); });
    host::setHost(nullptr);
    scripted_.reset();
    engine::runPendingMainThreadTasks();
    EXPECT_TRUE(core_.received.empty());
}

TEST_F(HostBridgeTest, WithoutAHostEveryCallIsANoOp) {
    host::setHost(nullptr);
    host::HostBridge& none = host::getHost();
    EXPECT_FALSE(none.isTablet());
    EXPECT_EQ(none.getApplicationVersion(), "");
    none.checkConnection("http://127.0.0.1:1/api/server.php");
    none.startLogin(SocialNetwork::VK);
    none.createWithFile(7, "/nowhere.wav");
    none.play(7);
    none.dealloc(7);
    const std::string first = none.showNativeAlert("t", "m", "a", "b", "");
    EXPECT_NE(first, none.showNativeAlert("t", "m", "a", "b", ""));
    EXPECT_EQ(engine::runPendingMainThreadTasks(), 0u);
}

TEST_F(HostBridgeTest, AlertResultFollowsTheButtonConvention) {
    const struct {
        int button;
        int result;
    } cases[] = {{-1, 1}, {-2, -1}, {-3, 0}, {0, 0}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<std::pair<int, int>> answers;
        const std::string id = NativeAlertRegistry::getInstance().show(
            "Выход", "Вы действительно хотите выйти из профиля?", "Нет", "Да", "", 17,
            [&](int tag, int result) { answers.emplace_back(tag, result); });
        EXPECT_EQ(id, scripted_->lastAlertId());
        scripted_->answerAlert(id, c.button);
        engine::runPendingMainThreadTasks();
        EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{17, c.result}}));
    }
    EXPECT_EQ(scripted_->callsNamed("showNativeAlert").front(),
              (ScriptedHost::Call{
                  "showNativeAlert",
                  {"Выход", "Вы действительно хотите выйти из профиля?", "Нет", "Да", ""}}));
    EXPECT_EQ(NativeAlertRegistry::getInstance().pendingCount(), 0u);
}

TEST_F(HostBridgeTest, AlertCallbackRunsOnceAndUnknownIdsAreIgnored) {
    int calls = 0;
    const std::string first = NativeAlertRegistry::getInstance().show("t", "m", "Нет", "Да", "", 1,
                                                                      [&](int, int) { ++calls; });
    const std::string second = NativeAlertRegistry::getInstance().show(
        "t", "m", "Нет", "Да", "", 2, [&](int, int) { calls += 10; });
    EXPECT_NE(first, second);

    scripted_->answerAlert("no-such-alert", -1);
    scripted_->answerAlert(first, -1);
    scripted_->answerAlert(first, -1);
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(NativeAlertRegistry::getInstance().pendingCount(), 1u);

    scripted_->answerAlert(second, -2);
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(NativeAlertRegistry::getInstance().pendingCount(), 0u);
}

TEST_F(HostBridgeTest, AnAlertCallbackMayShowTheNextAlert) {
    scripted_->setAlertAnswer(-1);
    std::vector<int> tags;
    NativeAlertRegistry::getInstance().show("first", "", "", "OK", "", 1, [&](int tag, int) {
        tags.push_back(tag);
        NativeAlertRegistry::getInstance().show("second", "", "", "OK", "", 2,
                                                [&](int inner, int) { tags.push_back(inner); });
    });
    engine::runPendingMainThreadTasks();
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(tags, (std::vector<int>{1, 2}));
}

TEST_F(HostBridgeTest, ScriptedHostRecordsCallsAndAnswersSignInsAndProbes) {
    scripted_->setLoginAnswer(SocialNetwork::VK, {"vk-token", "42", ""});
    scripted_->setLoginAnswer(SocialNetwork::Google, {"gp-code"});
    host::HostBridge& bridge = host::getHost();
    bridge.startLogin(SocialNetwork::VK);
    bridge.startLogin(SocialNetwork::Google);
    bridge.startLogin(SocialNetwork::Facebook);
    bridge.checkConnection("http://127.0.0.1:9/api/server.php");
    bridge.createWithFile(5, "/data/sound.mp3");
    bridge.setRate(5, 1.5f);
    bridge.setCurrentTime(5, 1500);
    bridge.setLoop(5, false);
    bridge.play(5);
    bridge.sendExponeaEvent("activation", {"product_id", "p1", "exercise", "6"});
    engine::runPendingMainThreadTasks();

    EXPECT_EQ(core_.received,
              (std::vector<std::string>{"vkLoginSuccessfull(vk-token, 42, )",
                                        "gpLoginSuccessfull(gp-code)", "fbLoginError()"}));
    EXPECT_TRUE(scripted_->answerProbe(true));
    EXPECT_FALSE(scripted_->answerProbe(true));
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.count("connectEventInner()"), 1u);

    using Call = ScriptedHost::Call;
    const std::vector<Call> audio(scripted_->calls().begin() + 4, scripted_->calls().begin() + 9);
    EXPECT_EQ(audio, (std::vector<Call>{{"createWithFile", {"5", "/data/sound.mp3"}},
                                        {"setRate", {"5", "1.5"}},
                                        {"setCurrentTime", {"5", "1500"}},
                                        {"setLoop", {"5", "false"}},
                                        {"play", {"5"}}}));
    EXPECT_EQ(scripted_->calls().back(),
              (Call{"sendExponeaEvent", {"activation", "product_id", "p1", "exercise", "6"}}));
}

TEST_F(HostBridgeTest, ScriptedPlaybackEndNeverFollowsDealloc) {
    host::HostBridge& bridge = host::getHost();
    bridge.createWithFile(1, "/a.mp3");
    bridge.createWithFile(2, "/b.mp3");
    scripted_->finishPlayback(1);
    scripted_->finishPlayback(2);
    bridge.dealloc(2);
    scripted_->finishPlayback(2);
    engine::runPendingMainThreadTasks();
    EXPECT_EQ(core_.received, (std::vector<std::string>{"endPlayEvent(1)"}));
}

}  // namespace
