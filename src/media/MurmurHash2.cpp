/*
 * Hashes a byte string to 32 bits: whole 4-byte groups are mixed in first, then the 0 to 3 bytes
 * left over, then a final scramble.
 */
#include "media/MurmurHash2.h"

uint32_t murmurHash2(const std::string& bytes) {
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t len = bytes.size();
    uint32_t h = static_cast<uint32_t>(len);

    while (len >= 4) {
        // Built byte by byte, lowest first, so the value, and with it the cache file names, does
        // not depend on the machine's byte order.
        uint32_t k = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                     static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    switch (len) {
        case 3:
            h ^= static_cast<uint32_t>(data[2]) << 16;
            [[fallthrough]];
        case 2:
            h ^= static_cast<uint32_t>(data[1]) << 8;
            [[fallthrough]];
        case 1:
            h ^= data[0];
            h *= m;
            break;
        default:
            break;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
