#pragma once

#include <array>
#include <string>

namespace host {

// A native alert on the desktop: its title, message and a button per non-empty caption (drawn
// by AlertView). Captions are (negative, positive, neutral), as `HostBridge::showNativeAlert`
// takes them.
struct DesktopAlert {
    std::string title;
    std::string message;
    std::array<std::string, 3> captions;

    // The host's button code for the caption at `place` (1, 2, 3): -2, -1, -3; 0 otherwise
    // (the alert closed without a button).
    static int buttonForCaption(int place);

    // The caption at `place`, or the first non-empty one when that is empty; 0 when there
    // is none (or `place` is 0).
    int resolvePlace(int place) const;
};

}  // namespace host
