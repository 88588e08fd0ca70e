/*
 * Builds the strings that requests carry: the query part naming app, platform, version and device
 * class, and the encrypted form of a value as printable text. For the latter, getBase64Encrypted
 * chains encrypt, which fills a byte buffer, and base64Encode, which turns that buffer into text.
 * Nothing is kept between calls: version, device class and key setting are read again each time.
 */
#include "api/ZintraStringUtils.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "host/HostBridge.h"

namespace {

const char* const kDefaultEncryptionKey = "Rk4TbW9pLm2QzHs7Vd6NcJx3Ya8Ge5Uq";
constexpr size_t kKeyBytes = 32;
constexpr int kBlockBytes = 16;

std::array<unsigned char, kKeyBytes> encryptionKey() {
    const std::string text =
        engine::BuildSettings::getInstance().get("encryption_key", kDefaultEncryptionKey);
    if (text.size() != kKeyBytes) {
        engine::log("encryption_key is not 32 bytes long");
    }
    std::array<unsigned char, kKeyBytes> key{};
    // The two bounds stop at the shorter of key and text, so a text of the wrong length is logged
    // above but never read or written past its end.
    for (size_t i = 0; i < key.size() && i < text.size(); ++i) {
        key[i] = static_cast<unsigned char>(text[i]);
    }
    return key;
}

// Lets unique_ptr free the context on every way out of encrypt, the early return included.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

std::string ZintraStringUtils::statsString(bool append) {
    auto& host = host::getHost();
    const std::string version = host.getApplicationVersion();
    return std::string(append ? "&" : "?") +
           "app_id=teacher&platform=android&app_version=" + version + "&device_type=" +
           (engine::Director::getInstance().getDeviceProfile().isTablet() ? "tablet" : "phone") +
           "&app=teacher&version=" + version;
}

void ZintraStringUtils::encrypt(const std::string& plain, std::vector<uint8_t>& out) {
    out.clear();
    const auto key = encryptionKey();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1) {
        engine::log("EVP_EncryptInit_ex failed");
        return;
    }
    // Padding adds 1 to 16 bytes, so one extra block is always enough: 5 bytes of input become 16,
    // and 16 become 32.
    out.resize(plain.size() + kBlockBytes);
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), out.data(), &written,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1) {
        engine::log("EVP_EncryptUpdate failed");
        written = 0;
    }
    // The final call writes the last padded block right behind what the update wrote. For 20 bytes
    // of input the buffer has 36, the update fills 16, the final call 16 more, and the resize
    // below cuts it to 32.
    int finalBytes = 0;
    if (EVP_EncryptFinal_ex(context.get(), out.data() + written, &finalBytes) != 1) {
        engine::log("EVP_EncryptFinal_ex failed");
        finalBytes = 0;
    }
    out.resize(static_cast<size_t>(written + finalBytes));
}

std::string ZintraStringUtils::base64Encode(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four characters for each started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Adding to i rather than subtracting from the size matters: size() - 2 would wrap around for
    // fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    // One byte is left: its 8 bits fill two characters, the second topped up with zero bits, so
    // 0x4D gives "TQ==".
    if (i + 1 == bytes.size()) {
        const uint32_t group = bytes[i] << 16;
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left and fill three characters: 0x4D 0x61 gives "TWE=".
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += '=';
    }
    return text;
}

std::string ZintraStringUtils::getBase64Encrypted(const std::string& plain) {
    std::vector<uint8_t> cipher;
    encrypt(plain, cipher);
    return base64Encode(cipher);
}
