/*
 * Wraps OpenSSL's ciphers, digests, key derivation and random source in functions that take and
 * return strings, next to hand-written Base64, hex and URL escaping. Query values pass through
 * `base64Decode` and then `aes256EcbDecrypt`. Failure shows in the return value, as nullopt or as
 * an empty string from the hex functions, so callers have to check it.
 */
#include "server/core/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <vector>

namespace server {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::optional<std::string> runCipher(const std::string& input, const std::string& key,
                                     bool encrypt) {
    // OpenSSL takes lengths as int, so the input must fit one with room for the 32 extra bytes of
    // the output buffer.
    if (key.size() != 32 || input.size() > static_cast<size_t>(INT32_MAX) - 32) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, bytesOf(key),
                                      nullptr, encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes when encrypting. For 20 bytes of input, the update step writes 16
    // and the final step another 16, giving 32; an input of 16 bytes also becomes 32.
    std::vector<unsigned char> out(input.size() + 32);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, bytesOf(input),
                         static_cast<int>(input.size())) != 1) {
        return std::nullopt;
    }
    int finalWritten = 0;
    // When decrypting, this is where the padding is checked, so damaged input tends to fail here
    // rather than in the update step.
    if (EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.data()),
                       static_cast<size_t>(written + finalWritten));
}

std::string toHex(const unsigned char* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High four bits first, so byte 0x4f becomes "4f".
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0f];
    }
    return hex;
}

// The digest type decides the length: 16 bytes of MD5 give 32 characters, 32 bytes of SHA-256 give
// 64. A failure gives "".
std::string digestHex(const std::string& text, const EVP_MD* type) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, type, nullptr) != 1) {
        return "";
    }
    return toHex(digest.data(), length);
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+' || c == ' ') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    // "=" also ends up here, so padding anywhere but at the end of the text makes `base64Decode`
    // fail.
    return -1;
}

}  // namespace

std::optional<std::string> aes256EcbEncrypt(const std::string& plain, const std::string& key) {
    return runCipher(plain, key, true);
}

std::optional<std::string> aes256EcbDecrypt(const std::string& cipher, const std::string& key) {
    // Padded ciphertext has at least one block, so empty input is rejected before the cipher runs.
    if (cipher.empty() || cipher.size() % 16 != 0) {
        return std::nullopt;
    }
    return runCipher(cipher, key, false);
}

std::string base64Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Three bytes are packed into 24 bits and read out as four groups of 6. A lone "M" (0x4d)
        // gives 0x4d0000, whose groups are 19 and 16, hence "TQ==".
        uint32_t chunk = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) {
            chunk |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            chunk |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += kBase64Alphabet[(chunk >> 18) & 63];
        out += kBase64Alphabet[(chunk >> 12) & 63];
        out += left > 1 ? kBase64Alphabet[(chunk >> 6) & 63] : '=';
        out += left > 2 ? kBase64Alphabet[chunk & 63] : '=';
    }
    return out;
}

std::optional<std::string> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is only recognised in the last group: 0, 1 or 2 characters.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // One "=" must be the final character, so "TQ=A" is refused.
        if (padding == 1 && text[i + 2] == '=') {
            return std::nullopt;
        }
        uint32_t chunk = 0;
        for (int j = 0; j < 4; ++j) {
            // Padding positions count as zero bits. "TQ==" rebuilds 0x4d0000, and with a padding
            // of 2 only the first byte, "M", is written.
            const int value = j >= 4 - padding ? 0 : base64Value(text[i + static_cast<size_t>(j)]);
            if (value < 0) {
                return std::nullopt;
            }
            chunk = (chunk << 6) | static_cast<uint32_t>(value);
        }
        out += static_cast<char>((chunk >> 16) & 0xff);
        if (padding < 2) {
            out += static_cast<char>((chunk >> 8) & 0xff);
        }
        if (padding < 1) {
            out += static_cast<char>(chunk & 0xff);
        }
    }
    return out;
}

std::optional<std::string> decryptQueryValue(const std::string& base64Text,
                                             const std::string& key) {
    // Bad Base64 and failed decryption both give nullopt, so the caller cannot tell them apart.
    const auto cipher = base64Decode(base64Text);
    if (!cipher) {
        return std::nullopt;
    }
    return aes256EcbDecrypt(*cipher, key);
}

std::string curlEscape(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Taking each byte as unsigned keeps the shift below within the digit table. A space becomes
    // "%20" and a UTF-8 "é" becomes "%C3%A9".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0f];
        }
    }
    return out;
}

std::string md5Hex(const std::string& text) {
    return digestHex(text, EVP_md5());
}

std::string sha256Hex(const std::string& text) {
    return digestHex(text, EVP_sha256());
}

// The salt is used as the bytes of its text, so a hex salt is not decoded first. A hash can only
// be checked again with the same salt and iteration count.
std::string pbkdf2Hex(const std::string& password, const std::string& salt, int iterations) {
    std::array<unsigned char, 32> key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytesOf(salt),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1) {
        return "";
    }
    return toHex(key.data(), key.size());
}

std::string randomHex(size_t bytes) {
    // The text is twice as long as the count: 16 bytes give 32 characters.
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        return "";
    }
    return toHex(buffer.data(), buffer.size());
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Texts of different length therefore return at once, and the constant time applies to
    // texts of equal length.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
