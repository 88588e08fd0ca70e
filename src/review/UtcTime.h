#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zintra::review {

// Times of reviews as ISO 8601 UTC texts ("2027-01-04T12:30:00Z"), seconds since the epoch.
std::optional<int64_t> parseUtcTime(std::string_view text);
std::string formatUtcTime(int64_t seconds);

// Calendar days as numbers (days since 1970-01-01) and as "YYYY-MM-DD".
int64_t dayNumber(int year, int month, int day);
std::string formatDay(int64_t day);
std::optional<int64_t> parseDay(std::string_view text);

}  // namespace zintra::review
