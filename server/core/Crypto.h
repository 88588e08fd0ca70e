#pragma once

#include <optional>
#include <string>

// Cryptographic helpers of the server, all on OpenSSL's libcrypto. Any thread.
namespace server {

// AES-256-ECB with PKCS#7 padding and no IV, the cipher the app uses for e-mail addresses and
// passwords in queries. `key` must hold exactly 32 bytes. Encryption of "" gives one block.
std::optional<std::string> aes256EcbEncrypt(const std::string& plain, const std::string& key);
// Fails (nullopt) on a wrong key size, a length that is not a whole number of blocks, or bad
// padding.
std::optional<std::string> aes256EcbDecrypt(const std::string& cipher, const std::string& key);

// Standard Base64 (RFC 4648, "=" padding, no line breaks).
std::string base64Encode(const std::string& bytes);
// Strict decoding; a space is read as "+", because form decoding of a query turns an
// unescaped "+" into a space.
std::optional<std::string> base64Decode(const std::string& text);

// Base64 text of AES-256-ECB, decoded and decrypted in one step (the app's query values).
std::optional<std::string> decryptQueryValue(const std::string& base64Text, const std::string& key);

// libcurl's escape rules: every byte but A-Z a-z 0-9 - . _ ~ becomes "%XX" (upper-case hex).
std::string curlEscape(const std::string& text);

// 32 lower-case hex characters.
std::string md5Hex(const std::string& text);
// 64 lower-case hex characters.
std::string sha256Hex(const std::string& text);

// PBKDF2-HMAC-SHA256 of the password, 32 bytes as hex.
std::string pbkdf2Hex(const std::string& password, const std::string& salt, int iterations);

// `bytes` random bytes from the system's generator as hex; "" when it fails.
std::string randomHex(size_t bytes);

// Equality that takes the same time wherever the texts differ (signatures, hashes).
bool constantTimeEquals(const std::string& a, const std::string& b);

}  // namespace server
