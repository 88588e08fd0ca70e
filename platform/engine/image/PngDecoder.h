#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/image/Image.h"

namespace engine::internal {

// PNG pictures decoded with libpng straight into an image's rows, so that a picture is in
// memory once while it loads. The pixels are those SDL2_image gives after conversion to RGBA:
// 16-bit channels keep their high byte, palettes and grey levels are expanded, a transparent
// colour or palette entry becomes alpha, and no gamma is applied.

bool isPng(const uint8_t* data, size_t size);

// False with `error` set when the bytes or the file are no PNG that can be decoded; `out` is
// left untouched then.
bool decodePngBytes(const uint8_t* data, size_t size, Image& out, std::string& error);
bool decodePngFile(std::FILE* file, Image& out, std::string& error);

}  // namespace engine::internal
