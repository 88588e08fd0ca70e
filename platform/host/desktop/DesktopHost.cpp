#include "host/desktop/DesktopHost.h"

#include <sys/utsname.h>

#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "host/desktop/DesktopAlert.h"

#ifndef ZINTRA_APP_VERSION
#define ZINTRA_APP_VERSION ""
#endif

namespace host {

namespace {

std::string setting(const char* key) {
    return engine::BuildSettings::getInstance().get(key);
}

}  // namespace

DesktopHost::DesktopHost(Options options)
    : options_(std::move(options)),
      monitor_(probe_,
               [this](bool reachable) {
                   engine::log(reachable ? "host: network up" : "host: network down");
                   if (reachable) {
                       deliver([](HostCallbacks& core) { core.connectEvent(true); });
                   } else {
                       deliver([](HostCallbacks& core) { core.disconnectEvent(); });
                   }
               }),
      audio_([this](PlayerHandle handle) {
          if (HostCallbacks* core = getCallbacks()) {
              core->endPlayEvent(handle);
          }
      }) {}

DesktopHost::~DesktopHost() = default;

// --- app activity ---

bool DesktopHost::isTablet() {
    return options_.tablet;
}

std::string DesktopHost::getApplicationVersion() {
    return ZINTRA_APP_VERSION;
}

std::string DesktopHost::getOSVersion() {
    utsname system{};
    if (uname(&system) != 0) {
        return "";
    }
    return std::string(system.sysname) + " " + system.release;
}

void DesktopHost::showHomescreen() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (options_.minimizeWindow) {
        engine::log("host: home screen, window minimised");
        options_.minimizeWindow();
    } else {
        engine::log("host: home screen (no window to minimise)");
    }
}

// --- native alert ---

void DesktopHost::queueAlertAnswer(int place) {
    alertAnswers_.push_back(place);
}

std::string DesktopHost::showNativeAlert(const std::string& title, const std::string& message,
                                         const std::string& negativeCaption,
                                         const std::string& positiveCaption,
                                         const std::string& neutralCaption) {
    ENGINE_ASSERT_MAIN_THREAD();
    const std::string id = std::to_string(++alertCount_);
    DesktopAlert alert{title, message, {negativeCaption, positiveCaption, neutralCaption}};
    std::weak_ptr<int> alive = alive_;
    // Shown in a later task, so the caller has stored its id before the answer can come.
    engine::runOnMainThread([this, alive, id, alert] {
        if (alive.expired()) {
            return;
        }
        bool shown = false;
        int button = options_.headless ? 0 : alert.showModal(shown);
        if (!shown) {
            int place = engine::BuildSettings::getInstance().getInt("headless_alert_answer", 1);
            if (!alertAnswers_.empty()) {
                place = alertAnswers_.front();
                alertAnswers_.pop_front();
            }
            place = alert.resolvePlace(place);
            button = DesktopAlert::buttonForCaption(place);
            const std::string caption =
                place == 0 ? "" : alert.captions[static_cast<size_t>(place - 1)];
            engine::logf("host: alert \"%s\" answered \"%s\" without a person", alert.title.c_str(),
                         caption.c_str());
        }
        deliver([id, button](HostCallbacks& core) { core.alertDidDismiss(id, button); });
    });
    return id;
}

// --- connection ---

void DesktopHost::checkConnection(const std::string& url) {
    ENGINE_ASSERT_MAIN_THREAD();
    const std::string shown = engine::redactUrl(url);
    probe_.probe(url, [this, shown](bool reachable, const std::string& failure) {
        if (!reachable) {
            engine::logf("host: connection probe of %s failed: %s", shown.c_str(), failure.c_str());
            return;
        }
        deliver([](HostCallbacks& core) { core.connectEventInner(); });
    });
}

void DesktopHost::startConnectionMonitor(const std::string& url) {
    const int period = engine::BuildSettings::getInstance().getInt("connection_probe_period", 5);
    engine::logf("host: watching %s every %d s", engine::redactUrl(url).c_str(), period);
    monitor_.start(url, period);
}

void DesktopHost::stopConnectionMonitor() {
    monitor_.stop();
}

// --- cookies ---

void DesktopHost::flushCookies() {
    engine::HttpClient::getInstance().flushCookies();
}

void DesktopHost::clearCookies() {
    engine::HttpClient::getInstance().clearCookies();
}

// --- social sign-in, answered from settings ---

void DesktopHost::startLogin(SocialNetwork network) {
    ENGINE_ASSERT_MAIN_THREAD();
    switch (network) {
        case SocialNetwork::Facebook: {
            const std::string token = setting("facebook_login_token");
            const std::string userId = setting("facebook_login_user_id");
            if (token.empty() || userId.empty()) {
                engine::log(
                    "host: Facebook sign-in is not available on the desktop "
                    "(facebook_login_token and facebook_login_user_id are not set)");
                deliver([](HostCallbacks& core) { core.fbLoginError(); });
                return;
            }
            engine::log("host: Facebook sign-in answered from the settings");
            deliver(
                [token, userId](HostCallbacks& core) { core.fbLoginSuccessfull(token, userId); });
            return;
        }
        case SocialNetwork::VK: {
            const std::string token = setting("vk_login_token");
            const std::string userId = setting("vk_login_user_id");
            const std::string email = setting("vk_login_email");
            if (token.empty() || userId.empty()) {
                engine::log(
                    "host: VK sign-in is not available on the desktop "
                    "(vk_login_token and vk_login_user_id are not set)");
                deliver([](HostCallbacks& core) { core.vkLoginError(); });
                return;
            }
            engine::log("host: VK sign-in answered from the settings");
            deliver([token, userId, email](HostCallbacks& core) {
                core.vkLoginSuccessfull(token, userId, email);
            });
            return;
        }
        case SocialNetwork::Google: {
            const std::string code = setting("google_login_code");
            if (code.empty()) {
                engine::log(
                    "host: Google sign-in is not available on the desktop "
                    "(google_login_code is not set)");
                deliver([](HostCallbacks& core) { core.gpLoginError(); });
                return;
            }
            engine::log("host: Google sign-in answered from the settings");
            deliver([code](HostCallbacks& core) { core.gpLoginSuccessfull(code); });
            return;
        }
    }
}

void DesktopHost::logout(SocialNetwork network) {
    // Nothing is kept on the desktop between sign-ins; the sign-out only shows in the log.
    if (network == SocialNetwork::Facebook) {
        engine::log("host: Facebook sign-out");
    } else if (network == SocialNetwork::VK) {
        engine::log("host: VK sign-out");
    }
}

// --- analytics ---

std::string DesktopHost::analyticsFilePath() const {
    return engine::FileSystem::getInstance().getWritablePath() + AnalyticsLog::kFileName;
}

AnalyticsLog DesktopHost::analytics() const {
    return AnalyticsLog(analyticsFilePath());
}

void DesktopHost::sendEvent(const std::string& name) {
    analytics().sendEvent(name);
}

void DesktopHost::identifyExponeaCustomer(const std::string& customerId,
                                          const std::string& appName) {
    analytics().identifyExponeaCustomer(customerId, appName);
}

void DesktopHost::sendExponeaEvent(const std::string& name, const std::vector<std::string>& list) {
    analytics().sendExponeaEvent(name, list);
}

// --- audio ---

void DesktopHost::createWithFile(PlayerHandle handle, const std::string& path) {
    audio_.createWithFile(handle, path);
}

void DesktopHost::setRate(PlayerHandle handle, float rate) {
    audio_.setRate(handle, rate);
}

void DesktopHost::setCurrentTime(PlayerHandle handle, int milliseconds) {
    audio_.setCurrentTime(handle, milliseconds);
}

void DesktopHost::setLoop(PlayerHandle handle, bool loop) {
    audio_.setLoop(handle, loop);
}

void DesktopHost::play(PlayerHandle handle) {
    audio_.play(handle);
}

void DesktopHost::dealloc(PlayerHandle handle) {
    audio_.dealloc(handle);
}

}  // namespace host
