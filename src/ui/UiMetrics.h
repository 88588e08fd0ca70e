#pragma once

// Screen metrics the toolkit sizes its texts and pictures by. The shell's screen configuration
// sits above this library, so the toolkit reads the same facts from the engine's device
// profile by the same rules. Main thread.
class UiMetrics {
public:
    // 1.35 on a phone (short side below 4.5 inches), 1.0 on a tablet: the factor for sizes of
    // texts, buttons and bars.
    static float getScaledpi();
    // The device counts as a tablet: the engine's one rule (engine::DeviceProfile::isTablet,
    // a short side of 4.5 inches or more, or an unknown density).
    static bool isTablet();
    // Whether the low-resolution pictures and animation sheets are picked. The launch always
    // selects them when it measures the screen, before any toolkit node is made.
    static bool isLowres();
};
