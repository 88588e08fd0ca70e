#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/HostBridge.h"
#include "host/desktop/AlertView.h"
#include "host/desktop/AnalyticsLog.h"
#include "host/desktop/ConnectionMonitor.h"
#include "host/desktop/ConnectionProbe.h"
#include "host/desktop/DesktopReminder.h"
#include "host/desktop/GstAudioPlayers.h"

namespace host {

// The host of the desktop build. Real on the desktop: device class (from the device profile
// the app runs), versions, home screen (minimises the window), alerts (drawn over the app by
// AlertView, the frame going on behind them; message boxes of the engine the same way),
// the connection probe and monitor (libcurl), cookies (the engine's HTTP client), analytics
// (a JSON-lines file), audio (GStreamer) and the daily reminder (the desktop's notification
// service, while the app runs; every scheduled reminder is logged). Answered from settings of
// the build, because the desktop has no network SDK: social sign-in. Main thread.
//
// Settings read (engine::BuildSettings, at the time of each call):
//   connection_probe_period       seconds between the monitor's probes
//   headless_alert_answer         place of the caption that answers an alert when no person
//                                 can (1 to 3; 0 closes it without a button)
//   facebook_login_token, facebook_login_user_id, vk_login_token, vk_login_user_id,
//   vk_login_email, google_login_code
//                                 the answers of the sign-in helpers; empty: the helper fails
class DesktopHost final : public HostBridge {
public:
    struct Options {
        bool tablet = false;
        // No person to answer alerts: they are answered from `queueAlertAnswer` or the
        // setting, and the answer is logged. Otherwise they are drawn over the running scene.
        bool headless = false;
        // Multiplies the sizes of drawn alerts, as the app's scaled dpi does its screens.
        float scaledpi = 1;
        // Minimises the app's window (the home screen); unset when there is no window.
        std::function<void()> minimizeWindow;
    };

    explicit DesktopHost(Options options);
    ~DesktopHost() override;

    // What the app's window and command line push in, delivered to the core like every
    // callback: the back key (Escape) and a deep link the app was opened with.
    void pressBackKey();
    void openDeeplink(const std::string& url);

    // The answer (caption place 1 to 3, or 0) for the next alert, given instead of a person
    // (before the setting when headless); answers queue up in order. For the app's script.
    void queueAlertAnswer(int place);
    // A message box of the engine (engine::Application::showMessageBox) drawn as an alert
    // with one button; nothing comes back when it is closed.
    void showMessageBox(const std::string& text, const std::string& title);
    // Escape (`back`) or Return pressed while an alert is drawn: the topmost one takes it
    // (AlertView::pressKey), and so does nothing beneath. False when no alert is shown.
    bool takeKey(bool back);
    // The alerts drawn now, bottom first.
    const std::vector<engine::RefPtr<AlertView>>& shownAlerts() const { return shown_; }

    // Probes `url` now and then every `connection_probe_period` seconds of engine time;
    // reports connectEvent(true) when the server is (again) reachable, disconnectEvent when it
    // is not. The desktop's network counts as Wi-Fi (unmetered).
    void startConnectionMonitor(const std::string& url);
    void stopConnectionMonitor();

    // Where analytics events go: "analytics.jsonl" under the writable path.
    std::string analyticsFilePath() const;
    // The audio players, to inspect what reached their pipelines.
    const GstAudioPlayers& audioPlayers() const { return audio_; }

    // HostBridge
    bool isTablet() override;
    std::string getApplicationVersion() override;
    std::string getOSVersion() override;
    void showHomescreen() override;
    std::string showNativeAlert(const std::string& title, const std::string& message,
                                const std::string& negativeCaption,
                                const std::string& positiveCaption,
                                const std::string& neutralCaption) override;
    void checkConnection(const std::string& url) override;
    void flushCookies() override;
    void clearCookies() override;
    void startLogin(SocialNetwork network) override;
    void logout(SocialNetwork network) override;
    void sendEvent(const std::string& name) override;
    void identifyExponeaCustomer(const std::string& customerId,
                                 const std::string& appName) override;
    void sendExponeaEvent(const std::string& name, const std::vector<std::string>& list) override;
    void scheduleReminder(std::int64_t when, const std::string& text) override;
    void cancelReminder() override;
    void createWithFile(PlayerHandle handle, const std::string& path) override;
    void setRate(PlayerHandle handle, float rate) override;
    void setCurrentTime(PlayerHandle handle, int milliseconds) override;
    void setLoop(PlayerHandle handle, bool loop) override;
    void play(PlayerHandle handle) override;
    void dealloc(PlayerHandle handle) override;

private:
    AnalyticsLog analytics() const;
    // Draws `alert` over the running scene; `answer` gets the button code when it is pressed.
    void drawAlert(const DesktopAlert& alert, std::function<void(int button)> answer);
    // Keeps the drawn alerts on top of the running scene, also after it was replaced.
    void keepAlertsOnTop();

    Options options_;
    long alertCount_ = 0;
    std::deque<int> alertAnswers_;
    std::vector<engine::RefPtr<AlertView>> shown_;
    ConnectionProbe probe_;
    ConnectionMonitor monitor_;
    GstAudioPlayers audio_;
    DesktopReminder reminder_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace host
