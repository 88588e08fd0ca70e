#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The product's string utilities. The request helpers (ZintraStringUtils.cpp): the common query
// string and the encryption of the values the login and feedback requests send; main thread
// (they ask the host for the device class and version). The text functions
// (ZintraStringUtilsText.cpp): pure, any thread, never fail.
class ZintraStringUtils {
public:
    // --- text functions ---
    // UTF-8 to code points. Malformed input gives a defined result: every byte that does not
    // belong to a well-formed sequence (a stray continuation byte, a cut or overlong sequence,
    // a surrogate, a value above U+10FFFF) becomes one U+FFFD.
    static std::wstring string2wstring(const std::string& text);
    // Code points to UTF-8; a value that is no code point (a surrogate, above U+10FFFF)
    // becomes U+FFFD.
    static std::string wstring2string(const std::wstring& text);
    // The Russian plural form of `forms` = (one, few, many) for `n`: 1, 21 -> one; 2-4, 22 ->
    // few; 0, 5-20, 25, 111-114 and every negative n -> many.
    static std::string getStringForPlural(int n, const std::array<std::string, 3>& forms);
    // Whether `text` looks like an e-mail address: an "@"; no space before the first one; after
    // it (further "@" left out) no space and a "." followed by at least two more letters.
    static bool isEmailFormat(const std::string& text);
    // Appends the words of flowing text to `out`, in order: "\r\n" pairs are deleted, words
    // are cut at every space (empty words kept) and at "\r", the last word also at "\n"; the
    // separators themselves are dropped.
    static void extract(std::vector<std::string>& out, const std::string& text);
    // Percent-encoding of a query value, by libcurl's escape rules (RFC 3986): ASCII letters,
    // digits and "-._~" stay, every other byte (a zero byte too) becomes "%XX" in upper-case
    // hex. "a b/я" -> "a%20b%2F%D1%8F". The one URL escaping of the app.
    static std::string getURLEncoded(const std::string& text);

    // --- request helpers ---
    // "?" (or "&" when `append`) + "app_id=teacher&platform=android&app_version=V
    // &device_type=phone|tablet&app=teacher&version=V", V being the application version.
    // Nothing is URL-encoded. The device class is the app's one tablet rule
    // (engine::DeviceProfile::isTablet, as ScreenConfig::isTablet answers).
    static std::string statsString(bool append);
    // AES-256-ECB with PKCS#7 padding, key = the build setting "encryption_key" (32 bytes;
    // a shorter one is padded with zero bytes, a longer one cut). `out` receives the raw
    // cipher bytes, a multiple of 16 and at least 16. EVP failures are logged; what was
    // produced until then stays in `out`.
    static void encrypt(const std::string& plain, std::vector<uint8_t>& out);
    // Standard Base64 (RFC 4648, "=" padding, no line breaks).
    static std::string base64Encode(const std::vector<uint8_t>& bytes);
    static std::string getBase64Encrypted(const std::string& plain);
};
