/*
 * Answers from the engine's device profile on each call and caches nothing; the low-resolution
 * answer is a constant that reads no profile.
 */
#include "ui/UiMetrics.h"

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace {

constexpr float kPhoneScaledpi = 1.35f;
constexpr float kTabletScaledpi = 1.0f;

}  // namespace

bool UiMetrics::isTablet() {
    ENGINE_ASSERT_MAIN_THREAD();
    return engine::Director::getInstance().getDeviceProfile().isTablet();
}

float UiMetrics::getScaledpi() {
    return isTablet() ? kTabletScaledpi : kPhoneScaledpi;
}

bool UiMetrics::isLowres() {
    return true;
}
