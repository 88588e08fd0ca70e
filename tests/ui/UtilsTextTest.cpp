/*
 * Fixes the results of the text helpers for cleaning, alphabet checks, answer comparison, version
 * order, splitting and response bodies. The helpers are called directly on strings, so no engine
 * is started.
 */
#include <gtest/gtest.h>

#include "ui/Utils.h"

namespace {

TEST(UtilsTextTest, ClearStringKeepsLowerCaseLatinLettersApostrophesAndSpaces) {
    // Removed characters leave no replacement: dropping the 5 from "It's 5 o'clock." keeps the
    // spaces on both sides of it, so two remain.
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"Don't,", "don't"}, {" Hello! ", " hello "},
        {"привет", ""},      {"It's 5 o'clock.", "it's  o'clock"},
        {"Ёж-Tree", "tree"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utils::clearString(c.in), c.want);
    }
}

TEST(UtilsTextTest, LetterChecksTellLatinFromRussian) {
    // Ё and ё lie outside the contiguous А–я range of Unicode and need their own handling.
    // Accented Latin letters count as neither alphabet, and so does a lone lead byte.
    const struct {
        const char* in;
        bool english;
        bool russian;
    } cases[] = {
        {"word", true, false},   {"слово", false, true}, {"Ёлка", false, true},
        {"ёж", false, true},     {"Яя Аа", false, true}, {"123 !?", false, false},
        {"cat кот", true, true}, {"", false, false},     {"\xD0", false, false},
        {"Ïñ ŝţ", false, false}, {"Z", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Utils::existEnLetters(c.in), c.english);
        EXPECT_EQ(Utils::existRuLetters(c.in), c.russian);
    }
}

TEST(UtilsTextTest, TypedAnswersMatchIgnoringCaseSpacesDigitsAndPunctuation) {
    // Hyphens and apostrophes survive normalising, so "ice-cream" differs from "icecream".
    // Cyrillic is dropped, and an answer made of punctuation alone equals an empty one.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Ice cream!", "icecream", true},
        {"Ice cream!", "ice-cream", false},
        {"Don't!", "dont", false},
        {"Don't!", "don't", true},
        {"Well-known", "well known", false},
        {"Well-known", "well-known", true},
        {"2 cats", "cats", true},
        {"I am  here.", "iamhere", true},
        {"кот cat", "cat", true},
        {"", "!!!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Utils::normalizeTypedAnswer(c.a) == Utils::normalizeTypedAnswer(c.b), c.same);
    }
    EXPECT_EQ(Utils::normalizeTypedAnswer("Rock'n'Roll-2!"), "rock'n'roll-");
}

TEST(UtilsTextTest, VersionComparisonGoesPartByPartAsIntegers) {
    // The result tells whether the candidate is newer than the current version. Parts compare as
    // numbers, so 10 beats 9, and with equal leading parts the longer version wins: "1.2.0" is
    // newer than "1.2". The twenty-digit parts exceed 64 bits and must still compare as large
    // instead of wrapping or throwing.
    const struct {
        const char* current;
        const char* candidate;
        bool newer;
    } cases[] = {
        {"2.10", "2.9", false},
        {"2.9", "2.10", true},
        {"1.2", "1.2", false},
        {"1.2", "1.2.0", true},
        {"1.2.3", "1.2", false},
        {"1.10", "1.9", false},
        {"1.0", "2", true},
        {"", "1", true},
        {"1", "", false},
        {"1.x", "1.0", false},
        {"1.0", "1.99999999999999999999", true},
        {"99999999999999999999", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " vs " + c.candidate);
        EXPECT_EQ(Utils::isVersionNewer(c.current, c.candidate), c.newer);
    }
}

TEST(UtilsTextTest, PartedStringKeepsInnerEmptyPiecesAndDropsATrailingOne) {
    // The separator is matched as a whole string, so "::" and the multi-byte "—" work. An empty
    // text gives no pieces, while an empty separator gives the text as one piece.
    const struct {
        const char* text;
        const char* separator;
        std::vector<std::string> want;
    } cases[] = {
        {"a..b.", ".", {"a", "", "b"}}, {"abc", ";", {"abc"}},           {"", ".", {}},
        {".a", ".", {"", "a"}},         {"да—нет—", "—", {"да", "нет"}}, {"a::b", "::", {"a", "b"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.separator);
        EXPECT_EQ(Utils::getPartedStringBy(c.text, c.separator), c.want);
    }
}

TEST(UtilsTextTest, ResponseBodyComesWithOneTrailingZeroByte) {
    engine::HttpResponse response;
    response.data = {'o', 'k'};
    const std::string body = Utils::responseDataToString(response);
    // The zero byte counts towards the size, so the body is not equal to the string "ok" under ==.
    // EXPECT_STREQ stops at that byte, which is why size and last byte are checked separately.
    ASSERT_EQ(body.size(), 3u);
    EXPECT_STREQ(body.c_str(), "ok");
    EXPECT_EQ(body[2], '\0');
    // Even an empty response gives one byte, so empty() can't be used to detect it.
    EXPECT_EQ(Utils::responseDataToString(engine::HttpResponse()), std::string(1, '\0'));
}

}  // namespace
