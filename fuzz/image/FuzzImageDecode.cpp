// Picture bytes of any kind (PNG goes to libpng, the rest to SDL2_image).
#include <cstddef>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::setLogToStderr(false);
    engine::Image image;
    if (engine::ImageCodec::decodeBytes(data, size, image) &&
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        __builtin_trap();
    }
    return 0;
}
