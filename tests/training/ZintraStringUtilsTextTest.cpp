/*
 * Table-driven checks of the text helpers: choosing a Russian plural form, accepting an e-mail
 * address, cutting text into words and converting between UTF-8 and wide strings. The tables mix
 * usual inputs with odd ones, so a change in what a helper tolerates fails here. The loops open a
 * SCOPED_TRACE with the current input, which names the failing case.
 */
#include <gtest/gtest.h>

#include "api/ZintraStringUtils.h"

namespace {

// The last two digits decide before the last one: 111 ends in 11 and takes the third form, while
// 101 ends in 01 and takes the first. Negative numbers take the third form whatever their digits,
// so -1 does not behave like 1.
TEST(ZintraStringUtilsTextTest, PluralFormsFollowRussianRules) {
    const std::array<std::string, 3> forms{" минута", " минуты", " минут"};
    const struct {
        int n;
        const char* want;
    } cases[] = {
        {1, " минута"},  {2, " минуты"},   {5, " минут"},    {11, " минут"},  {21, " минута"},
        {22, " минуты"}, {25, " минут"},   {111, " минут"},  {112, " минут"}, {0, " минут"},
        {14, " минут"},  {104, " минуты"}, {101, " минута"}, {-1, " минут"},  {-22, " минут"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ZintraStringUtils::getStringForPlural(c.n, forms), c.want);
    }
}

// What the cases require is an at sign, a later dot with at least two characters after it, and no
// space. The part before the at sign may be empty. The ending counts characters, not bytes: "р" is
// two bytes in UTF-8 and still too short.
TEST(ZintraStringUtilsTextTest, EmailFormatNeedsAnAtAndADomainWithAnEnding) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"a@b.cd", true},    {"a@b.c", false},        {"@b.cd", true},         {"a b@c.de", false},
        {"a@b.cd@", true},   {"a@b@.cd", true},       {"a@.", false},          {"ab.cd", false},
        {"a@b c.de", false}, {"ivan@почта.рф", true}, {"ivan@почта.р", false}, {"", false},
        {"a@bcd", false},    {"a@b.cd ", false},      {"a@..x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZintraStringUtils::isEmailFormat(c.text), c.valid);
    }
}

// A lone "\r", a lone "\n" or a space ends a word, but the pair "\r\n" vanishes and joins its
// neighbours. Two spaces leave an empty word between them; a separator at the end adds none.
TEST(ZintraStringUtilsTextTest, ExtractCutsFlowingTextIntoWords) {
    const struct {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"I am here", {"I", "am", "here"}},
        {"two  spaces", {"two", "", "spaces"}},
        {"line\r\nbreak", {"linebreak"}},
        {"a\rb c", {"a", "b", "c"}},
        {"a b\nc", {"a", "b", "c"}},
        {"end ", {"end"}},
        {"", {}},
        {"Я иду\r", {"Я", "иду"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A word already in the vector must survive, since extract appends to the caller's list.
        std::vector<std::string> words{"kept"};
        ZintraStringUtils::extract(words, c.text);
        std::vector<std::string> want{"kept"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(words, want);
    }
}

TEST(ZintraStringUtilsTextTest, WideConversionRoundTripsAndReplacesMalformedBytes) {
    const std::string text = "Hi, Ёж! €😀";
    const std::wstring wide = ZintraStringUtils::string2wstring(text);
    EXPECT_EQ(wide, L"Hi, Ёж! €😀");
    EXPECT_EQ(ZintraStringUtils::wstring2string(wide), text);

    // Each rejected byte yields its own U+FFFD, and decoding resumes right after it, so the "z"
    // behind a cut sequence is kept.
    const struct {
        std::string bytes;
        std::wstring want;
    } malformed[] = {
        {"a\x80z", L"a\uFFFDz"},                            // stray continuation byte
        {"\xD0", L"\uFFFD"},                                // cut two-byte sequence at the end
        {"\xE2\x82z", L"\uFFFD\uFFFDz"},                    // cut three-byte sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xFF\xFE", L"\uFFFD\uFFFD"},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ZintraStringUtils::string2wstring(c.bytes), c.want);
    }
    // A lone surrogate and a value above U+10FFFF, which needs a 32-bit wchar_t, each become the
    // bytes EF BF BD.
    const std::wstring invalid{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'a'};
    // The literal is split before "a" because a hex escape would otherwise take that letter as
    // another digit.
    EXPECT_EQ(ZintraStringUtils::wstring2string(invalid),
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "a");
}

}  // namespace
