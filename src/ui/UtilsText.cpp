/*
 * Cleans, tests and splits strings, keeping no state between calls. The ASCII filters go byte by
 * byte, which works on UTF-8 because no byte of a multi-byte letter is in the ASCII range. The
 * Russian test and the splitter go through wide strings instead, to compare whole letters. The
 * version comparison uses the splitter and then reads each part as a number.
 */
#include <climits>
#include <cstring>

#include "api/ZintraStringUtils.h"
#include "ui/Utils.h"

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// atoi's reading of a version part (leading blanks, a sign, digits; 0 when none), saturated
// instead of overflowing.
long long versionPart(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) {
        return 0;
    }
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') {
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // While value is at most (LLONG_MAX - 9) / 10, value * 10 + 9 still fits. Beyond that it
        // sticks at LLONG_MAX, since the test stays true for each further digit, and the negated
        // value fits as well.
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string Utils::clearString(const std::string& text) {
    std::string cleared;
    for (const char c : text) {
        if (isAsciiLetter(c) || c == '\'' || c == ' ') {
            cleared += asciiLower(c);
        }
    }
    return cleared;
}

bool Utils::existRuLetters(const std::string& text) {
    for (const wchar_t c : ZintraStringUtils::string2wstring(text)) {
        // Ё and ё lie outside the contiguous run from А to я in Unicode, so they need their own
        // tests.
        if ((c >= L'А' && c <= L'я') || c == L'Ё' || c == L'ё') {
            return true;
        }
    }
    return false;
}

bool Utils::existEnLetters(const std::string& text) {
    for (const char c : text) {
        if (isAsciiLetter(c)) {
            return true;
        }
    }
    return false;
}

std::string Utils::normalizeTypedAnswer(const std::string& text) {
    std::string normalized;
    for (const char c : text) {
        const char lower = asciiLower(c);
        if ((lower >= 'a' && lower <= 'z') || lower == '\'' || lower == '-') {
            normalized += lower;
        }
    }
    return normalized;
}

std::string Utils::responseDataToString(const engine::HttpResponse& response) {
    std::string body(response.data.begin(), response.data.end());
    body += '\0';
    return body;
}

bool Utils::isVersionNewer(const std::string& current, const std::string& candidate) {
    const auto currentParts = getPartedStringBy(current, ".");
    const auto candidateParts = getPartedStringBy(candidate, ".");
    for (size_t i = 0; i < candidateParts.size() && i < currentParts.size(); ++i) {
        const long long have = versionPart(currentParts[i]);
        const long long offered = versionPart(candidateParts[i]);
        if (offered != have) {
            return offered > have;
        }
    }
    // A trailing dot adds no part, because the splitter drops a last empty piece: "1.2." counts as
    // two parts, like "1.2".
    return candidateParts.size() > currentParts.size();
}

std::vector<std::string> Utils::getPartedStringBy(const std::string& text,
                                                  const std::string& separator) {
    std::vector<std::string> pieces;
    const std::wstring wide = ZintraStringUtils::string2wstring(text);
    const std::wstring cut = ZintraStringUtils::string2wstring(separator);
    size_t start = 0;
    // An empty separator would be found at start again and again without moving on, so the loop
    // would not end.
    if (!cut.empty()) {
        for (size_t at = wide.find(cut); at != std::wstring::npos; at = wide.find(cut, start)) {
            pieces.push_back(ZintraStringUtils::wstring2string(wide.substr(start, at - start)));
            // The search resumes behind the separator, so matches do not overlap: "aaa" cut at
            // "aa" gives "" and "a".
            start = at + cut.size();
        }
    }
    if (start < wide.size()) {
        pieces.push_back(ZintraStringUtils::wstring2string(wide.substr(start)));
    }
    return pieces;
}
