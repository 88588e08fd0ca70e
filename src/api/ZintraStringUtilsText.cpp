/*
 * Converts between UTF-8 and wide strings, picks plural forms, checks e-mail shapes, cuts text
 * into words and percent-encodes, working from the arguments alone. decodeAt and appendUtf8 are
 * the two directions of the UTF-8 code: the first reports a malformed sequence by returning 0, the
 * second replaces a value that is no code point. isEmailFormat counts on decoded text, so a
 * multi-byte letter is one letter, and extract nests calls of cutAt.
 */
#include <cstddef>

#include "api/ZintraStringUtils.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// The default bounds take any continuation byte; decodeAt narrows them for the second byte after
// certain leads.
bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `i` (its code point in `codePoint`), or 0.
// Well-formed: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t decodeAt(const std::string& text, size_t i, char32_t& codePoint) {
    // Reads without a bounds check, so i must lie inside the text, and each branch tests `left`
    // before it asks for later bytes.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Starts at 0xC2 because 0xC0 and 0xC1 could only encode values below 0x80, which is overlong.
    // Example: D1 8F gives 0x11 << 6 | 0x0F = U+044F.
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && isContinuation(byte(1))) {
        codePoint = (lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3) {
        // After 0xE0 a second byte below 0xA0 would encode a value under 0x800 (overlong); after
        // 0xED one above 0x9F would give a surrogate.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (isContinuation(byte(1), low, high) && isContinuation(byte(2))) {
            codePoint = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
            return 3;
        }
    }
    if (lead >= 0xF0 && lead <= 0xF4 && left >= 4) {
        // After 0xF0 a second byte below 0x90 would encode a value under 0x10000 (overlong); after
        // 0xF4 one above 0x8F would pass U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (isContinuation(byte(1), low, high) && isContinuation(byte(2)) &&
            isContinuation(byte(3))) {
            codePoint = (lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
                        (byte(3) & 0x3Fu);
            return 4;
        }
    }
    return 0;
}

// Writes the shortest form for the value's range, six bits per continuation byte: U+044F becomes
// D1 8F. The replacement is put in first, so it is encoded like any other three-byte value.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint > kMaxCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacement;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The pieces of `text` between the separators, as a line reader gives them: empty pieces are
// kept, except after a final separator; the empty text gives one empty piece.
std::vector<std::string> cutAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // Adds what follows the last separator. The second condition matters only for the empty text;
    // "a;" cut at ";" gives just "a".
    if (start < text.size() || pieces.empty()) {
        pieces.push_back(text.substr(start));
    }
    return pieces;
}

}  // namespace

std::wstring ZintraStringUtils::string2wstring(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t codePoint = kReplacement;
        const size_t length = decodeAt(text, i, codePoint);
        wide += static_cast<wchar_t>(length ? codePoint : kReplacement);
        // A malformed sequence advances by one byte only, so decoding finds its place again: E2 82
        // followed by "A" gives two U+FFFD and then "A".
        i += length ? length : 1;
    }
    return wide;
}

std::string ZintraStringUtils::wstring2string(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        // Each element is taken as a whole code point, so two halves of a surrogate pair become
        // two U+FFFD, not one character.
        appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::string ZintraStringUtils::getStringForPlural(int n, const std::array<std::string, 3>& forms) {
    const int lastTwo = n % 100;  // negative for a negative n: that gives the third form
    const int last = lastTwo % 10;
    // Has to come before the test of the last digit: 112 gives lastTwo 12 and the third form,
    // where its last digit 2 alone would pick the second.
    if (lastTwo >= 11 && lastTwo <= 19) {
        return forms[2];
    }
    if (last >= 2 && last <= 4) {
        return forms[1];
    }
    return last == 1 ? forms[0] : forms[2];
}

bool ZintraStringUtils::isEmailFormat(const std::string& text) {
    const size_t at = text.find('@');
    // With no space in the text, find returns npos, which is never below `at`, so the test passes.
    if (at == std::string::npos || text.find(' ') < at) {
        return false;
    }
    std::wstring domain;
    for (const wchar_t c : string2wstring(text.substr(at + 1))) {
        if (c == L' ') {
            return false;
        }
        if (c != L'@') {
            domain += c;
        }
    }
    const size_t dot = domain.find(L'.');
    // Only the first dot counts. "b.ru" has it at 1, and 1 + 2 < 4 holds; "b.r" fails, as 3 < 3
    // does not.
    return dot != std::wstring::npos && dot + 2 < domain.size();
}

void ZintraStringUtils::extract(std::vector<std::string>& out, const std::string& text) {
    std::string joined;
    joined.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Dropping the pair joins its neighbours: "a\r\nb" becomes "ab". A lone "\r" stays in and
        // cuts the word further down.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else {
            joined += text[i];
        }
    }
    // Without this return cutAt would give one empty piece, and an empty word would be appended.
    if (joined.empty()) {
        return;
    }
    const auto words = cutAt(joined, ' ');
    for (size_t w = 0; w < words.size(); ++w) {
        for (const auto& piece : cutAt(words[w], '\r')) {
            // Words before the last keep their "\n": "a\nb c\nd" gives "a\nb", "c", "d".
            if (w + 1 < words.size()) {
                out.push_back(piece);
                continue;
            }
            for (const auto& last : cutAt(piece, '\n')) {
                out.push_back(last);
            }
        }
    }
}

std::string ZintraStringUtils::getURLEncoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and the shift below would
        // give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}
