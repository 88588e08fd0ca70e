/*
 * Carries out the core's requests on the desktop and sends results back as HostCallbacks events.
 * Most answers go through `deliver`, while the audio reports call the core directly. Alerts take
 * one of two routes: answered in code from a queue or a setting, or drawn as AlertViews that
 * `shown_` holds until they are answered. An update callback keeps the drawn ones on the running
 * scene and stops once none are left. Analytics, audio, reminders and connection probes are handed
 * to helper objects. Deferred alert work holds a weak copy of `alive_`, so that it does nothing
 * after the host is destroyed.
 */
#include "host/desktop/DesktopHost.h"

#include <sys/utsname.h>

#include <optional>
#include <vector>

#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "host/desktop/DesktopAlert.h"

#ifndef ZINTRA_APP_VERSION
// Lets the file compile when the build passes no version; `getApplicationVersion` returns whatever
// the macro holds.
#define ZINTRA_APP_VERSION ""
#endif

namespace host {

namespace {

// Above every node of the app's scene.
constexpr int kAlertZ = 1 << 20;

std::string setting(const char* key) {
    return engine::BuildSettings::getInstance().get(key);
}

// The answer of a sign-in helper from the settings: the `required` values, then the
// `optional` one when given. Nothing (and a log line naming the keys, never their values)
// when a required value is empty.
std::optional<std::vector<std::string>> signInValues(const char* network,
                                                     std::initializer_list<const char*> required,
                                                     const char* optional = nullptr) {
    std::vector<std::string> values;
    std::string keys;
    for (const char* key : required) {
        values.push_back(setting(key));
        // Collects the names of all required keys, so the log line lists the whole set even when a
        // single value is empty: "facebook_login_token and facebook_login_user_id are not set",
        // but "google_login_code is not set".
        keys += (keys.empty() ? "" : " and ") + std::string(key);
    }
    for (const std::string& value : values) {
        if (value.empty()) {
            engine::logf("host: %s sign-in is not available on the desktop (%s %s not set)",
                         network, keys.c_str(), required.size() > 1 ? "are" : "is");
            return std::nullopt;
        }
    }
    // Added after the check, so an empty optional value does not fail the sign-in. It still takes
    // its place in the list: with two required keys it is at index 2, and callers can index it
    // without testing the size.
    if (optional != nullptr) {
        values.push_back(setting(optional));
    }
    engine::logf("host: %s sign-in answered from the settings", network);
    return values;
}

}  // namespace

// `monitor_` is built with `probe_`, so `probe_` must stay declared before it in the class. The
// audio callbacks skip `deliver` because the players already report from a main-thread task;
// queueing once more would leave a gap in which a `dealloc` could come before its player's last
// event.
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
      audio_(
          [this](PlayerHandle handle) {
              // Looked up at each report, since there may be no callbacks to call.
              if (HostCallbacks* core = getCallbacks()) {
                  core->endPlayEvent(handle);
              }
          },
          [this](PlayerHandle handle) {
              if (HostCallbacks* core = getCallbacks()) {
                  core->errorPlayEvent(handle);
              }
          }) {}

// The update callback captures `this`, and the views are children of a scene that can outlive the
// host, so both are detached here while `shown_` still exists.
DesktopHost::~DesktopHost() {
    engine::Director::getInstance().getScheduler().unscheduleUpdate(this);
    for (const engine::RefPtr<AlertView>& view : shown_) {
        view->removeFromParent();
    }
}

// --- app activity ---

bool DesktopHost::isTablet() {
    return options_.tablet;
}

std::string DesktopHost::getApplicationVersion() {
    return ZINTRA_APP_VERSION;
}

// Gives the kernel's name and release joined by a space, not the name of a distribution; an empty
// string when `uname` fails.
std::string DesktopHost::getOSVersion() {
    utsname system{};
    if (uname(&system) != 0) {
        return "";
    }
    return std::string(system.sysname) + " " + system.release;
}

void DesktopHost::showHomescreen() {
    ENGINE_ASSERT_MAIN_THREAD();
    // Calling an unset std::function would throw, so a host without a window just logs the
    // request.
    if (options_.minimizeWindow) {
        engine::log("host: home screen, window minimised");
        options_.minimizeWindow();
    } else {
        engine::log("host: home screen (no window to minimise)");
    }
}

void DesktopHost::pressBackKey() {
    deliver([](HostCallbacks& core) { core.backKeyPressed(); });
}

void DesktopHost::openDeeplink(const std::string& url) {
    // The log gets the redacted form; the core gets the full link.
    engine::logf("host: deep link %s", engine::redactUrl(url).c_str());
    deliver([url](HostCallbacks& core) { core.openDeeplinkNative(url); });
}

// --- native alert ---

void DesktopHost::queueAlertAnswer(int place) {
    // Answers are matched to alerts when an alert's task runs, not when `showNativeAlert` is
    // called, so one queued straight after that call can still serve it. Message boxes take
    // nothing from this queue.
    alertAnswers_.push_back(place);
}

std::string DesktopHost::showNativeAlert(const std::string& title, const std::string& message,
                                         const std::string& negativeCaption,
                                         const std::string& positiveCaption,
                                         const std::string& neutralCaption) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Ids count up from "1" and are not reused while the host lives, so the core can tell apart
    // several open alerts.
    const std::string id = std::to_string(++alertCount_);
    DesktopAlert alert{title, message, {negativeCaption, positiveCaption, neutralCaption}};
    std::weak_ptr<int> alive = alive_;
    // Shown in a later task, so the caller has stored its id before the answer can come.
    engine::runOnMainThread([this, alive, id, alert] {
        // The task may run after the host is gone; `this` must not be touched before this test.
        if (alive.expired()) {
            return;
        }
        // Used by both the drawn and the automatic route, so the core sees the same codes from
        // each: place 2, the positive caption, goes out as button -1, and place 0 as button 0.
        auto dismissed = [this, id](int place) {
            const int button = DesktopAlert::buttonForCaption(place);
            deliver([id, button](HostCallbacks& core) { core.alertDidDismiss(id, button); });
        };
        // A queued answer wins even when the host is not headless, and the alert is then not
        // drawn.
        if (!options_.headless && alertAnswers_.empty()) {
            drawAlert(alert, dismissed);
            return;
        }
        int place = engine::BuildSettings::getInstance().getInt("headless_alert_answer", 1);
        if (!alertAnswers_.empty()) {
            place = alertAnswers_.front();
            alertAnswers_.pop_front();
        }
        // The setting or the queue may name a button this alert lacks. With the default place 1,
        // an empty negative caption and a filled positive one, the result is place 2, so the core
        // receives -1.
        place = alert.resolvePlace(place);
        // Places start at 1 and the array at 0. Place 0 has no caption and must not reach the
        // index, where it would become -1.
        const std::string caption =
            place == 0 ? "" : alert.captions[static_cast<size_t>(place - 1)];
        engine::logf("host: alert \"%s\" answered \"%s\" without a person", alert.title.c_str(),
                     caption.c_str());
        dismissed(place);
    });
    return id;
}

void DesktopHost::showMessageBox(const std::string& text, const std::string& title) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (options_.headless) {
        return;
    }
    // The arguments change order here, because DesktopAlert starts with the title. The one caption
    // sits in the positive slot, and the null answer means that closing the box reports nothing.
    drawAlert({title, text, {"", "OK", ""}}, nullptr);
}

// Shows one alert and passes the chosen caption place to `answer`, which may be empty. Translating
// the place to a button code is left to the caller, as `showNativeAlert` does in `dismissed`.
void DesktopHost::drawAlert(const DesktopAlert& alert, std::function<void(int place)> answer) {
    std::weak_ptr<int> alive = alive_;
    // The answer handler has to know its own view to take it out of `shown_`, but the view exists
    // only once `create` has returned. This shared slot is filled afterwards, and holds a raw
    // pointer so that the handler does not own the view.
    auto self = std::make_shared<AlertView*>(nullptr);
    auto view =
        AlertView::create(alert, options_.scaledpi, [this, alive, self, alert, answer](int place) {
            if (alive.expired()) {
                return;
            }
            // Removed before `answer` runs, so `takeKey` and `shownAlerts` no longer count this
            // alert by the time its answer is passed on.
            std::erase_if(shown_, [&](const engine::RefPtr<AlertView>& v) { return v == *self; });
            engine::logf("host: alert \"%s\" answered \"%s\"", alert.title.c_str(),
                         alert.captions[static_cast<size_t>(place - 1)].c_str());
            if (answer) {
                answer(place);
            }
        });
    if (!view) {
        engine::logf("host: the alert \"%s\" cannot be drawn", alert.title.c_str());
        if (answer) {
            // Reported as closed without a button, so a caller waiting for this alert's id still
            // gets its event.
            answer(0);
        }
        return;
    }
    *self = view.get();
    engine::logf("host: alert \"%s\" shown", alert.title.c_str());
    shown_.push_back(view);
    // Attaches the view at once instead of waiting for the next update. The update is registered
    // once per host, however many alerts are shown.
    keepAlertsOnTop();
    engine::Scheduler& scheduler = engine::Director::getInstance().getScheduler();
    if (!scheduler.isUpdateScheduled(this)) {
        scheduler.scheduleUpdate([this](float) { keepAlertsOnTop(); }, this, 0, false);
    }
}

// Moves each view whose parent is not the running scene. With no running scene the views stay in
// `shown_` and are tried again at the next update. Going through the list in order adds older
// alerts before newer ones.
void DesktopHost::keepAlertsOnTop() {
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    if (shown_.empty()) {
        // The callback removes itself when the last alert has gone; the next `drawAlert` registers
        // it again.
        engine::Director::getInstance().getScheduler().unscheduleUpdate(this);
        return;
    }
    for (const engine::RefPtr<AlertView>& view : shown_) {
        if (scene != nullptr && view->getParent() != scene) {
            // `shown_` holds a reference, so the view survives the moment between its two parents.
            view->removeFromParent(false);
            scene->addChild(view, kAlertZ);
        }
    }
}

bool DesktopHost::takeKey(bool back) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (shown_.empty()) {
        return false;
    }
    // A counted copy, not a reference into the vector: the key can trigger the answer handler,
    // which erases the element from `shown_` while the view is still handling the key.
    const engine::RefPtr<AlertView> top = shown_.back();
    top->pressKey(back ? AlertView::Key::Back : AlertView::Key::Return);
    return true;  // a key never reaches the screen under an alert
}

// --- connection ---

void DesktopHost::checkConnection(const std::string& url) {
    ENGINE_ASSERT_MAIN_THREAD();
    const std::string shown = engine::redactUrl(url);
    // A one-off check, apart from the monitor's reports: success gives `connectEventInner` instead
    // of `connectEvent`, and failure is only logged, with no event to the core.
    probe_.probe(url, [this, shown](bool reachable, const std::string& failure) {
        if (!reachable) {
            engine::logf("host: connection probe of %s failed: %s", shown.c_str(), failure.c_str());
            return;
        }
        deliver([](HostCallbacks& core) { core.connectEventInner(); });
    });
}

void DesktopHost::startConnectionMonitor(const std::string& url) {
    // Read once per start, so a changed setting takes effect when the monitor is next started; 5
    // seconds when it is not set.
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
    // Each network case ends in one event, success or error. The indexes into `v` follow the order
    // of the keys given to `signInValues`, so reordering the keys would swap the arguments of the
    // callback.
    ENGINE_ASSERT_MAIN_THREAD();
    switch (network) {
        case SocialNetwork::Facebook:
            if (auto values =
                    signInValues("Facebook", {"facebook_login_token", "facebook_login_user_id"})) {
                deliver(
                    [v = *values](HostCallbacks& core) { core.fbLoginSuccessfull(v[0], v[1]); });
            } else {
                deliver([](HostCallbacks& core) { core.fbLoginError(); });
            }
            return;
        case SocialNetwork::VK:
            if (auto values =
                    signInValues("VK", {"vk_login_token", "vk_login_user_id"}, "vk_login_email")) {
                deliver([v = *values](HostCallbacks& core) {
                    core.vkLoginSuccessfull(v[0], v[1], v[2]);
                });
            } else {
                deliver([](HostCallbacks& core) { core.vkLoginError(); });
            }
            return;
        case SocialNetwork::Google:
            if (auto values = signInValues("Google", {"google_login_code"})) {
                deliver([v = *values](HostCallbacks& core) { core.gpLoginSuccessfull(v[0]); });
            } else {
                deliver([](HostCallbacks& core) { core.gpLoginError(); });
            }
            return;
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
    // Joined without a separator, so the writable path has to end with one.
    return engine::FileSystem::getInstance().getWritablePath() + AnalyticsLog::kFileName;
}

AnalyticsLog DesktopHost::analytics() const {
    // Built anew for each event, so the path is asked for each time and the host keeps no log
    // object of its own.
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

void DesktopHost::scheduleReminder(std::int64_t when, const std::string& text) {
    // There is one pending reminder at most: a second call replaces the first.
    reminder_.schedule(when, text);
}

void DesktopHost::cancelReminder() {
    reminder_.cancel();
}

void DesktopHost::dealloc(PlayerHandle handle) {
    audio_.dealloc(handle);
}

}  // namespace host
