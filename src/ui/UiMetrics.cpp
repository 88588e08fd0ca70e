#include "ui/UiMetrics.h"

#include <algorithm>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace {

constexpr float kPhoneShortSideInches = 4.5f;
constexpr float kPhoneScaledpi = 1.35f;
constexpr float kTabletScaledpi = 1.0f;

}  // namespace

bool UiMetrics::isTablet() {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto& device = engine::Director::getInstance().getDeviceProfile();
    const int shortSide = std::min(device.widthPixels, device.heightPixels);
    return !(device.dpi > 0 && shortSide / device.dpi < kPhoneShortSideInches);
}

float UiMetrics::getScaledpi() {
    return isTablet() ? kTabletScaledpi : kPhoneScaledpi;
}

bool UiMetrics::isLowres() {
    return true;
}
