#pragma once

#include <array>
#include <string>

namespace host {

// A native alert on the desktop: an SDL message box with a button per non-empty caption.
// Captions are (negative, positive, neutral), as `HostBridge::showNativeAlert` takes them.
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

    // Shows the box and waits for the person; returns the host's button code of the button
    // pressed (0 when the box was closed otherwise). `shown` is false (and 0 returned) when
    // no box can be shown, e.g. without a display.
    int showModal(bool& shown) const;
};

}  // namespace host
