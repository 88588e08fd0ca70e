#pragma once

#include <string>

// What the crash child reports after each flush, one line per value written:
//   b <key> <0|1>  /  i <key> <int>  /  f <key> <float bits>  /  s <key> <hex of the bytes>
// then "F" once the flush has returned. Shared by the child and the test that checks it.
namespace settings_crash {

inline std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

}  // namespace settings_crash
