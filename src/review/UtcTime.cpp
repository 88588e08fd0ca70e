/*
 * Converts between UTC times or dates as text and counts of seconds or days since 1970-01-01.
 * Everything rests on one pair of functions between calendar dates and day numbers; the time of
 * day is added or split off with plain arithmetic at 86400 seconds a day. Parsing is strict and
 * gives no value for malformed text, while formatting accepts negative counts as well.
 */
#include "review/UtcTime.h"

#include <cstdio>

namespace zintra::review {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms),
// so that no time zone of the machine takes part.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // January and February count as the end of the year before, which puts the leap day last.
    // 1970-01-01 becomes year 1969: era 4, year 369 of it, day 306, so 584388 + 135080 - 719468 =
    // 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    // Rounds down for negative values too, so that `doe` stays within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift to years that start in March. Day 0 gives era 4, `yoe` 369 and month 1,
    // hence 1600 + 369 + 1 = 1970.
    y = yoe + era * 400 + (m <= 2);
}

// Takes digits alone, so signs and spaces are refused. On failure `value` may be untouched or hold
// part of the number.
bool digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

std::optional<int64_t> parseUtcTime(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The length is tested before the fixed positions are read; 20 characters is the shortest
    // form, as in 2024-02-29T12:00:00Z.
    if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    size_t at = 19;
    if (text[at] == '.') {  // fractions of a second are read and dropped
        size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // A point needs at least one digit after it.
        if (end == at + 1)
            return std::nullopt;
        at = end;
    }
    // The zone letter must be the last character, so offsets such as +01:00 are refused. If the
    // text ends before it, the first test stops the second from reading past the end.
    if (at + 1 != text.size() || (text[at] != 'Z' && text[at] != 'z'))
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first because it indexes `kDays`. Second 60 is allowed for leap seconds
    // and yields the same count as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0) || hour > 23 ||
        minute > 59 || second > 60)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Does not check the date; the caller must pass a real one.
int64_t dayNumber(int year, int month, int day) {
    return daysFromCivil(year, month, day);
}

std::string formatDay(int64_t day) {
    int64_t year;
    int month, dayOfMonth;
    civilFromDays(day, year, month, dayOfMonth);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month,
                  dayOfMonth);
    return text;
}

std::optional<int64_t> parseDay(std::string_view text) {
    // With exactly ten characters, the time appended below starts where `parseUtcTime` expects it.
    if (text.size() != 10) {
        return std::nullopt;
    }
    const auto noon = parseUtcTime(std::string(text) + "T12:00:00Z");
    if (!noon) {
        return std::nullopt;
    }
    return *noon / 86400;
}

std::string formatUtcTime(int64_t seconds) {
    // Rounds down so that `rest` is 0 to 86399: second -1 is day -1 with 86399 left, written
    // 1969-12-31T23:59:59Z.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds - 1) / 86400) - 1;
    const int64_t rest = seconds - days * 86400;
    int64_t year;
    int month, day;
    civilFromDays(days, year, month, day);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(year), month, day, int(rest / 3600), int(rest / 60 % 60),
                  int(rest % 60));
    return text;
}

}  // namespace zintra::review
