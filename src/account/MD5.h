#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The MD5 message digest (RFC 1321), as the social sign-in signs its request. Feed text with
// `update` (or the constructor), then `finalize`; `hexdigest` is the digest as 32 lower-case
// hexadecimal characters, "" until finalized. Any thread (one object per thread).
//
// Example: MD5("abc").hexdigest() == "900150983cd24fb0d6963f7d28e17f72".
class MD5 {
public:
    MD5();
    // Digests `text` and finalizes.
    explicit MD5(const std::string& text);
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    // Adds bytes; nothing once finalized.
    void update(const std::string& text);
    // Ends the digest; later calls do nothing.
    MD5& finalize();
    std::string hexdigest() const;

private:
    struct Context;
    std::unique_ptr<Context> context_;
    std::array<uint8_t, 16> digest_{};
    bool finalized_ = false;
};

// MD5(text).hexdigest().
std::string md5(const std::string& text);
