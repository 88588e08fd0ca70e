#pragma once

#include <cstdint>
#include <functional>
#include <string>

// When the app asks the learner for a store rating, and what the learner's answers leave in
// the settings store. Stored keys: "RTA_time" (int, Unix seconds when the request was last
// shown, 0 when never), "rateshown" (the learner went to rate: never ask again) and
// "rateshown" + the application version (the learner declined: not again in this version).
// The pause between requests (`RTA_Cooldown`, seconds) and the switch (`RTA_Show`) come from
// the server's configuration. All static; main thread.
class RateUsRequest {
public:
    // Unix time in seconds.
    using WallClock = std::function<std::int64_t()>;

    // Whether the request may be shown now: not declined in this version, never rated,
    // `RTA_Cooldown` seconds or more since it was last shown, and `RTA_Show` on.
    static bool isDue();
    // Shows the rating popup when `isDue()`; true when it did.
    static bool showIfDue();

    // The answers, each stored and flushed at once.
    static void markShown();     // "RTA_time" = now
    static void markRated();     // "rateshown"
    static void markDeclined();  // "rateshown" + version

    // The clock the decision reads; tests install their own, null restores the system's.
    static void setWallClock(WallClock clock);
    static std::int64_t now();

    static std::string declinedKey();

private:
    static WallClock wallClock;
};
