#pragma once

#include <optional>
#include <string>

namespace engine {

// The screen the engine runs on: pixels (portrait: width is the short side) and density.
struct DeviceProfile {
    int widthPixels = 1080;
    int heightPixels = 1920;
    float dpi = 440.6f;

    // A 1080 × 1920 phone with a 5-inch diagonal.
    static DeviceProfile phone() { return {1080, 1920, 440.6f}; }
    // A 1536 × 2048 tablet with a 9.7-inch diagonal.
    static DeviceProfile tablet() { return {1536, 2048, 264.0f}; }
    // "phone", "tablet" or "WxH@DPI" (e.g. "720x1280@320"); nothing for anything else,
    // including sizes or densities that are not positive.
    static std::optional<DeviceProfile> parse(const std::string& text);

    // The app's one answer to "is this a tablet": a short side of 4.5 inches or more, or an
    // unknown density. Phones get larger texts and controls.
    bool isTablet() const;

    bool operator==(const DeviceProfile& o) const {
        return widthPixels == o.widthPixels && heightPixels == o.heightPixels && dpi == o.dpi;
    }
};

}  // namespace engine
