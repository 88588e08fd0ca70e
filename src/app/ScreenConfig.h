#pragma once

#include "engine/scene/Geometry.h"

// Screen metrics every layout uses, set once at launch by `initScreenParameters` from the
// engine's pixel size and density. The design screen is always 1536 units wide and as high as
// the screen's aspect gives. Main thread.
class ScreenConfig {
public:
    static constexpr float kDesignWidth = 1536;

    // Reads the visible size in pixels and the DPI, fills the metrics and sets the engine's
    // fixed-width design resolution.
    static void initScreenParameters();

    // Design units.
    static engine::Size getScreenSize() { return screenSize; }
    // Pixels per design unit.
    static float getScaleFactor() { return scaleFactor; }
    // 1536 ÷ design height.
    static float getRatio() { return ratio; }
    static bool isTablet() { return tablet; }
    // Multiplier for text, button and bar sizes: 1.35 on a phone, 1.0 on a tablet.
    static float getScaledpi() { return scaledpi; }
    static bool isLowres() { return lowres; }
    // Longer ÷ shorter side of the design screen as a class: 0 up to 1.4, 1 up to 1.56, 2 up to
    // 1.65, 3 up to 1.7, else 4.
    static int getScreenAspectRatio();

private:
    static engine::Size screenSize;
    static float scaleFactor;
    static float ratio;
    static bool tablet;
    static float scaledpi;
    static bool lowres;
};
