/*
 * Pins down how UTF-8 text is measured and cut by code points, including what malformed bytes lead
 * to.
 */
#include <gtest/gtest.h>

#include "ui/Utf8.h"

namespace {

TEST(Utf8Test, LengthCountsCodePointsAndNamesEachKindOfError) {
    // An empty optional marks an error, which keeps it apart from the valid length 0. A lead byte
    // whose sequence runs past the end is "too short", as with two of the three bytes in
    // "ab\xE2\x82", while a wrong byte inside a complete span is "expected continuation byte".
    const struct {
        std::string text;
        std::optional<size_t> want;
        const char* error;
    } cases[] = {
        {"", 0, ""},
        {"abc", 3, ""},
        {"Привет", 6, ""},
        {"a€😀", 3, ""},
        {"\x80", std::nullopt, "utf8_length: invalid UTF-8"},
        {"a\xFF", std::nullopt, "utf8_length: invalid UTF-8"},
        {"\xD0", std::nullopt, "utf8_length: string too short"},
        {"ab\xE2\x82", std::nullopt, "utf8_length: string too short"},
        {"\xD0\x41", std::nullopt, "utf8_length: expected continuation byte"},
        {"\xF0\x9F\x98z", std::nullopt, "utf8_length: expected continuation byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so a success must leave the message empty.
        std::string error;
        EXPECT_EQ(utf8_length(c.text, &error), c.want);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(utf8_length("\x80"), std::nullopt);  // no place for the message: still no crash
}

TEST(Utf8Test, SubstrTakesWholeCodePoints) {
    // Start and count are in code points: three letters of "Привет" are six bytes. A count past
    // the end is clamped and a start past the end gives "". The literal "ab\x80" "cd" is split
    // because a hex escape would otherwise swallow the following c and d.
    const struct {
        std::string text;
        size_t start;
        size_t count;
        std::string want;
    } cases[] = {
        {"Привет", 0, 3, "При"},
        {"Привет", 0, 0, ""},
        {"Привет", 0, 10, "Привет"},
        {"a€😀b", 0, 3, "a€😀"},
        {"a€😀b", 1, 2, "€😀"},
        {"abc", 5, 1, ""},
        {"", 0, 2, ""},
        {"ab\x80"
         "cd",
         0, 1, ""},  // a stray continuation byte anywhere empties it
        {"abc\xFF", 0, 2, ""},
        {"a\xD0", 0, 1, "a"},  // a cut sequence at the end is only measured
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.start) + "+" + std::to_string(c.count));
        EXPECT_EQ(utf8_substr(c.text, c.start, c.count), c.want);
    }
}

}  // namespace
