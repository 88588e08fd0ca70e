/*
 * Turns the visible pixel size into design units 1536 wide; `initScreenParameters` has to run
 * before layouts read the metrics.
 */
#include "app/ScreenConfig.h"

#include "ui/UiMetrics.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

// Starting values describe a 9:16 screen, 1536 by about 2730.7 units, and stay in force when the
// engine reports no size.
engine::Size ScreenConfig::screenSize{kDesignWidth, kDesignWidth * 16 / 9};
float ScreenConfig::scaleFactor = 1;
float ScreenConfig::ratio = 9.0f / 16;
bool ScreenConfig::tablet = true;
float ScreenConfig::scaledpi = 1.0f;
bool ScreenConfig::lowres = false;

void ScreenConfig::initScreenParameters() {
    ENGINE_ASSERT_MAIN_THREAD();
    auto& application = engine::Application::getInstance();
    const engine::Size pixels = application.getVisibleSizeInPixels();
    if (pixels.width <= 0 || pixels.height <= 0) {
        engine::logf("ScreenConfig: no screen size (%gx%g); default metrics kept",
                     static_cast<double>(pixels.width), static_cast<double>(pixels.height));
        return;
    }
    // For 1080x1920 pixels the factor is 1080 / 1536 = 0.703, the design height 1920 / 0.703 =
    // about 2730.7 and the ratio 0.5625.
    scaleFactor = pixels.width / kDesignWidth;

    // One rule for the whole app: the toolkit's, from the same device profile.
    tablet = UiMetrics::isTablet();
    scaledpi = UiMetrics::getScaledpi();

    screenSize = engine::Size(kDesignWidth, pixels.height / scaleFactor);
    ratio = kDesignWidth / screenSize.height;
    lowres = true;
    application.setDesignResolutionWidth(kDesignWidth);
}

int ScreenConfig::getScreenAspectRatio() {
    const float longer = std::max(screenSize.width, screenSize.height);
    const float shorter = std::min(screenSize.width, screenSize.height);
    // A 1536x2048 screen gives 1.33 and class 0, 1536x2730.7 gives 1.78 and class 4; a zero side
    // gives class 0 instead of a division by zero.
    const float r = shorter > 0 ? longer / shorter : 0;
    if (r <= 1.4f) {
        return 0;
    }
    if (r <= 1.56f) {
        return 1;
    }
    if (r <= 1.65f) {
        return 2;
    }
    if (r <= 1.7f) {
        return 3;
    }
    return 4;
}
