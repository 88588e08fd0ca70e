#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The request helpers of the product's string utilities: the common query string and the
// encryption of the values the login and feedback requests send. Main thread (they ask the
// host for the device class and version).
class ZintraStringUtils {
public:
    // "?" (or "&" when `append`) + "app_id=teacher&platform=android&app_version=V
    // &device_type=phone|tablet&app=teacher&version=V", V being the application version.
    // Nothing is URL-encoded. The device class is the host's `isTablet`.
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
