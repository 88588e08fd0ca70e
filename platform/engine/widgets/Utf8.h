#pragma once

#include <cstddef>
#include <string>

namespace engine::utf8 {

// Letters (code points) of a UTF-8 string; bytes of a broken sequence count one each.
size_t letterCount(const std::string& text);
// The first `letters` letters.
std::string prefix(const std::string& text, size_t letters);
// Without its last letter ("" stays "").
std::string dropLast(const std::string& text);

}  // namespace engine::utf8
