/*
 * Holds at most one pending reminder and shows it through libnotify once the wall clock reaches
 * its time. The first `schedule` starts a repeating engine timer, whose ticks call `showIfDue`.
 * The timer then runs until the object is destroyed; cancelling or showing a reminder just empties
 * `pending_`.
 */
#include "host/desktop/DesktopReminder.h"

#include <libnotify/notify.h>

#include <ctime>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"

namespace host {

namespace {

// Together with `this` it identifies the timer, so scheduling and unscheduling must use the same
// key.
const char* const kTimerKey = "desktop_reminder";

std::string localTimeText(std::int64_t when) {
    const std::time_t time = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&time, &local);
    // The format gives 16 characters for a four-digit year, well within the buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace

DesktopReminder::~DesktopReminder() {
    // The timer callback captures `this` and must not outlive it.
    if (timerRunning_) {
        engine::Director::getInstance().getScheduler().unschedule(kTimerKey, this);
    }
}

void DesktopReminder::schedule(std::int64_t when, const std::string& text) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Replaces an earlier reminder without showing it. A time already past is not shown here but
    // at the next tick, up to about 10 seconds later.
    pending_ = Pending{when, text};
    engine::log("host: reminder scheduled for " + localTimeText(when) + ": " + text);
    if (!timerRunning_) {
        timerRunning_ = true;
        engine::Director::getInstance().getScheduler().schedule(
            [this](float) { showIfDue(); }, this, kCheckSeconds, engine::Scheduler::kRepeatForever,
            0, false, kTimerKey);
    }
}

void DesktopReminder::cancel() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (pending_) {
        engine::log("host: reminder cancelled");
    }
    pending_.reset();
}

bool DesktopReminder::showIfDue() {
    // A reminder whose time equals the current second counts as due.
    if (!pending_ || engine::wallClockSeconds() < pending_->when) {
        return false;
    }
    // The text is moved out first, because the reset destroys it. Clearing before `show` means
    // that a failed notification is not tried again, yet the result is still true.
    const std::string text = std::move(pending_->text);
    pending_.reset();
    if (show(text)) {
        engine::log("host: reminder shown: " + text);
    }
    return true;
}

bool DesktopReminder::show(const std::string& text) {
    // The library is started on first use; after a failed start the next reminder tries again.
    if (!notify_is_initted() && !notify_init("Zintra")) {
        engine::log("host: reminder not shown: the notification library did not start");
        return false;
    }
    NotifyNotification* note = notify_notification_new("Zintra", text.c_str(), nullptr);
    GError* error = nullptr;
    const bool shown = notify_notification_show(note, &error);
    if (!shown) {
        engine::log(std::string("host: reminder not shown: no notification service "
                                "answered (") +
                    (error != nullptr ? error->message : "no reason given") + ")");
    }
    // `g_error_free` does not accept null, and the error is set only on failure.
    if (error != nullptr) {
        g_error_free(error);
    }
    g_object_unref(G_OBJECT(note));
    return shown;
}

}  // namespace host
