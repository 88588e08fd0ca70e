#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zintra::review {

// Times of reviews as ISO 8601 UTC texts ("2027-01-04T12:30:00Z"), seconds since the epoch.
std::optional<int64_t> parseUtcTime(std::string_view text);
std::string formatUtcTime(int64_t seconds);

}  // namespace zintra::review
