/*
 * Converts a stored integer, real or text to the type the caller asks for. Each conversion tries
 * the integer, then the real, and what remains must be the text, so the final std::get matches.
 * Numbers in text must fill the whole string, and an integer result that does not fit is refused,
 * not clamped.
 */
#include "engine/storage/SettingValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

std::optional<long long> parseInteger(const std::string& text) {
    // For an empty string strtoll consumes nothing and `end` would equal the end of the text,
    // which would pass the check below as 0.
    if (text.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // errno reports overflow. For "12px" `end` stops after two of four characters, so the text is
    // refused.
    if (errno != 0 || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<float> parseFloat(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    // Range is not checked: "1e50" becomes infinity. "nan" is accepted, which brings back a NaN
    // that the database saved as text.
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<int> narrow(long long value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<bool> settingAsBool(const SettingValue& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return *integer != 0;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return *real != 0.0;
    }
    const auto& text = std::get<std::string>(value);
    if (text == "true" || text == "1") {
        return true;
    }
    if (text == "false" || text == "0") {
        return false;
    }
    return std::nullopt;
}

std::optional<int> settingAsInt(const SettingValue& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return narrow(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // The cast drops the fraction, so the limits lie one whole step outside int: 2147483647.9
        // gives 2147483647, while 2147483648.0 is refused. Casting NaN or an out-of-range value
        // would be undefined behaviour.
        if (!std::isfinite(*real) || *real <= std::numeric_limits<int>::min() - 1.0 ||
            *real >= std::numeric_limits<int>::max() + 1.0) {
            return std::nullopt;
        }
        return static_cast<int>(*real);
    }
    const auto parsed = parseInteger(std::get<std::string>(value));
    return parsed ? narrow(*parsed) : std::nullopt;
}

std::optional<float> settingAsFloat(const SettingValue& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return static_cast<float>(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return static_cast<float>(*real);
    }
    return parseFloat(std::get<std::string>(value));
}

std::string settingAsString(const SettingValue& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        char text[32];
        // Nine significant digits are enough to tell any two floats apart; 0.1f prints as
        // 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", *real);
        return text;
    }
    return std::get<std::string>(value);
}

}  // namespace engine
