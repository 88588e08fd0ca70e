#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace engine {

// One stored setting as SQLite keeps it: an integer (bools and ints), a real (floats) or a
// text. Internal to SettingsStore.
using SettingValue = std::variant<int64_t, double, std::string>;
using SettingMap = std::unordered_map<std::string, SettingValue>;

// Reading a value under another type than it was written with converts where the meaning is
// plain (an int read as bool is "non-zero", the text "12" read as int is 12); anything else
// gives std::nullopt, and the caller's default applies.
std::optional<bool> settingAsBool(const SettingValue& value);
std::optional<int> settingAsInt(const SettingValue& value);
std::optional<float> settingAsFloat(const SettingValue& value);
std::string settingAsString(const SettingValue& value);

}  // namespace engine
