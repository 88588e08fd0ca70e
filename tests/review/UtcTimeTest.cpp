/*
 * Checks the conversion between ISO 8601 UTC text and seconds since 1970 in both directions, and
 * that the parser refuses other text.
 */
#include <gtest/gtest.h>

#include "review/UtcTime.h"

namespace zintra::review {
namespace {

TEST(UtcTimeTest, TimesReadAndWrittenAsIso8601Utc) {
    struct Case {
        const char* text;
        int64_t seconds;
        // Differs from the input where reading loses detail: a fraction of a second is dropped,
        // and a lower-case z comes back as Z.
        const char* written;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0, "1970-01-01T00:00:00Z"},
        {"2026-12-29T12:00:00Z", 1798545600, "2026-12-29T12:00:00Z"},
        {"2028-02-29T23:59:59Z", 1835481599, "2028-02-29T23:59:59Z"},
        {"2027-01-04T08:15:30.250Z", 1799050530, "2027-01-04T08:15:30Z"},
        {"1969-12-31T23:59:59z", -1, "1969-12-31T23:59:59Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseUtcTime(c.text), c.seconds);
        EXPECT_EQ(formatUtcTime(c.seconds), c.written);
    }
}

TEST(UtcTimeTest, AnythingButAUtcTimeIsRefused) {
    // Among these are 29 February in a year that is not a leap year, hour 24, and a decimal point
    // without digits.
    for (const char* text : {"", "2027-01-04", "2027-01-04T08:15:30", "2027-01-04T08:15:30+03:00",
                             "2027-13-01T00:00:00Z", "2027-02-29T00:00:00Z", "2027-01-04T24:00:00Z",
                             "2027-01-04 08:15:30Z", "2027-01-04T08:15:30.Z",
                             "2027-01-04T08:15:30Zx", "abcd-01-04T00:00:00Z"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseUtcTime(text).has_value());
    }
}

}  // namespace
}  // namespace zintra::review
