/*
 * Turns a profile string into screen metrics and classes a screen as phone or tablet. The parser
 * moves one position through width, 'x', height and '@', and gives up at the first part that does
 * not fit.
 */
#include "engine/scene/DeviceProfile.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>

namespace engine {

namespace {

// Reads a positive decimal integer from `text` at `pos`, advancing `pos`.
std::optional<long> readPositiveInt(const std::string& text, size_t& pos) {
    size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    // Six digits at most, so the value fits both long and the later cast to int.
    if (end == pos || end - pos > 6) {
        return std::nullopt;
    }
    const long value = std::strtol(text.substr(pos, end - pos).c_str(), nullptr, 10);
    pos = end;
    return value > 0 ? std::optional<long>(value) : std::nullopt;
}

}  // namespace

std::optional<DeviceProfile> DeviceProfile::parse(const std::string& text) {
    if (text == "phone") {
        return phone();
    }
    if (text == "tablet") {
        return tablet();
    }
    size_t pos = 0;
    const auto width = readPositiveInt(text, pos);
    if (!width || pos >= text.size() || text[pos] != 'x') {
        return std::nullopt;
    }
    ++pos;
    const auto height = readPositiveInt(text, pos);
    if (!height || pos >= text.size() || text[pos] != '@') {
        return std::nullopt;
    }
    const std::string dpiText = text.substr(pos + 1);
    if (dpiText.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const float dpi = std::strtof(dpiText.c_str(), &end);
    // The end check refuses trailing text such as "320dpi", and the negated comparison also
    // refuses NaN.
    if (errno != 0 || *end != '\0' || !(dpi > 0) || dpi > 10000) {
        return std::nullopt;
    }
    return DeviceProfile{static_cast<int>(*width), static_cast<int>(*height), dpi};
}

bool DeviceProfile::isTablet() const {
    constexpr float kPhoneShortSideInches = 4.5f;
    const int shortSide = std::min(widthPixels, heightPixels);
    // The default phone gives 1080 / 440.6, about 2.45 inches, and the tablet 1536 / 264, about
    // 5.8.
    return !(dpi > 0 && static_cast<float>(shortSide) / dpi < kPhoneShortSideInches);
}

}  // namespace engine
