/*
 * Turns the host's events into calls on the app's own classes, keeping no queue and no copy of an
 * event. The sign-in callbacks of three networks narrow to two paths, socialSuccess and
 * socialError, which share the one registered receiver and look it up anew for each result.
 */
#include "app/AppHostCallbacks.h"

#include "api/ConnectionStatusHelper.h"
#include "app/BackKeyAndroidHelper.h"
#include "app/SceneManager.h"
#include "app/SocialLoginReceiver.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "media/AudioPlayer.h"

void AppHostCallbacks::connectEvent(bool wifi) {
    ConnectionStatusHelper::connectEvent(wifi);
}

void AppHostCallbacks::connectEventInner() {
    ConnectionStatusHelper::connectEventInner();
}

void AppHostCallbacks::disconnectEvent() {
    ConnectionStatusHelper::disconnectEvent();
}

void AppHostCallbacks::backKeyPressed() {
    ENGINE_ASSERT_MAIN_THREAD();
    BackKeyAndroidHelper::executeCallback();
}

void AppHostCallbacks::openDeeplinkNative(const std::string& url) {
    ENGINE_ASSERT_MAIN_THREAD();
    // A link the app takes itself ends here; the system gets it only on false, so one link is not
    // opened twice.
    if (SceneManager::openDeeplink(url)) {
        return;
    }
    if (!engine::Application::getInstance().openURL(url)) {
        engine::logf("AppHostCallbacks: the link %s could not be opened",
                     engine::redactUrl(url).c_str());
    }
}

void AppHostCallbacks::fbLoginSuccessfull(const std::string& token, const std::string& userId) {
    // The numbers 0, 1 and 2 passed here and below equal SocialHelper::SocialType. Facebook's
    // callback brings no e-mail, hence "".
    socialSuccess(0, token, userId, "");
}

void AppHostCallbacks::fbLoginError() {
    socialError();
}

void AppHostCallbacks::vkLoginSuccessfull(const std::string& token, const std::string& userId,
                                          const std::string& email) {
    socialSuccess(1, token, userId, email);
}

void AppHostCallbacks::vkLoginError() {
    socialError();
}

void AppHostCallbacks::gpLoginSuccessfull(const std::string& code) {
    // Google's callback brings only a code; it travels in the token parameter, so network 2 is
    // what tells the receiver how to read it.
    socialSuccess(2, code, "", "");
}

void AppHostCallbacks::gpLoginError() {
    socialError();
}

void AppHostCallbacks::socialSuccess(int network, const std::string& token,
                                     const std::string& userId, const std::string& email) {
    ENGINE_ASSERT_MAIN_THREAD();
    // The host answers later, when the receiver may already be withdrawn. The result is then
    // dropped, not kept for the next receiver, and only the network number is logged, not the
    // token.
    if (socialLogin_ == nullptr) {
        engine::logf("AppHostCallbacks: social sign-in result of network %d with no receiver",
                     network);
        return;
    }
    socialLogin_->sendSocialInfoToServer(network, token, userId, email);
}

void AppHostCallbacks::socialError() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (socialLogin_ == nullptr) {
        engine::log("AppHostCallbacks: social sign-in error with no receiver");
        return;
    }
    // The receiver is not told which network failed.
    socialLogin_->socialLoginError();
}

void AppHostCallbacks::endPlayEvent(host::PlayerHandle handle) {
    AudioPlayer::endPlayEvent(handle);
}

void AppHostCallbacks::errorPlayEvent(host::PlayerHandle handle) {
    AudioPlayer::errorPlayEvent(handle);
}
