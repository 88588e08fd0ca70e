#pragma once

#include <cstdint>
#include <string>

// The 32-bit MurmurHash2 variant behind every hashed cache file name (lesson media, partial
// downloads, remote pictures): the running hash starts as the byte length itself, no separate
// seed. murmurHash2("abc") == 324500635.
uint32_t murmurHash2(const std::string& bytes);
