#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The desktop's daily reminder: kept while the app runs and shown, once its time has come on
// the device's calendar clock, through the desktop's notification service (freedesktop
// notifications over D-Bus). Without a service that answers, the reminder is dropped with a
// log line. Checked on an engine timer every few seconds. Main thread.
class DesktopReminder {
public:
    static constexpr float kCheckSeconds = 10;

    DesktopReminder() = default;
    ~DesktopReminder();
    DesktopReminder(const DesktopReminder&) = delete;
    DesktopReminder& operator=(const DesktopReminder&) = delete;

    void schedule(std::int64_t when, const std::string& text);
    void cancel();
    // Shows the reminder when its time has come; true when it was due.
    bool showIfDue();

private:
    struct Pending {
        std::int64_t when;
        std::string text;
    };
    static bool show(const std::string& text);

    std::optional<Pending> pending_;
    bool timerRunning_ = false;
};

}  // namespace host
