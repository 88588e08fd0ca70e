/*
 * Turns PNG and JPEG files or bytes into packed RGBA images, and writes such images, or bare RGB
 * rows, back to disk. Decoding goes by the leading signature, not the file name: PNG goes to the
 * libpng decoder and the rest to the JPEG path, which refuses what is not JPEG. Both saving
 * methods put an SDL surface around their pixels and end in one shared step that writes a
 * temporary file and renames it. Failures are logged and returned as false.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <strings.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/PngDecoder.h"

namespace engine {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Threads that arrive during the first call wait until `IMG_Init` has returned, so none goes on
// with the codecs half set up.
void initCodecsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// The decoded surface converted into the image's own rows: one more copy of the picture while
// it loads, not two. Indexed and colour-keyed surfaces go through SDL's surface conversion,
// which applies their palette and key.
bool surfaceToImage(SDL_Surface* loaded, Image& out) {
    const bool direct = loaded->format->palette == nullptr && !SDL_HasColorKey(loaded);
    // Keeps the intermediate surface alive to the end of the function, because `source` may point
    // to it.
    SurfacePtr converted;
    SDL_Surface* source = loaded;
    if (!direct) {
        converted.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
        if (!converted) {
            return false;
        }
        source = converted.get();
    }
    Image image(source->w, source->h);
    // Source rows may end in padding, so both pitches are passed: an RGB surface 5 pixels wide has
    // 15 bytes of colour a row, perhaps padded to 16, and becomes 20 packed bytes.
    if (SDL_ConvertPixels(source->w, source->h, source->format->format, source->pixels,
                          source->pitch, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                          source->w * 4) != 0) {
        return false;
    }
    out = std::move(image);
    return true;
}

bool hasSuffix(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // Compares the tail without regard to case: for "a.JPG" and ".jpg" it starts at offset 5 - 4 =
    // 1. The length test comes first because a shorter text would put the start before the string.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

namespace {

// JPEG pictures through SDL2_image; closes `stream`. No other kind is decoded: the app and its
// courses use PNG and JPEG only, and downloaded bytes reach no other decoder.
bool decodeJpeg(SDL_RWops* stream, Image& out, std::string& error) {
    // A null stream is accepted so that callers can pass the result of an SDL open call straight
    // in; SDL's own message is then the error.
    if (stream == nullptr) {
        error = SDL_GetError();
        return false;
    }
    initCodecsOnce();
    // The check puts the stream back where it was, so the loader below still starts at the first
    // byte.
    if (!IMG_isJPG(stream)) {
        SDL_RWclose(stream);
        error = "not a PNG or JPEG picture";
        return false;
    }
    SurfacePtr loaded(IMG_LoadJPG_RW(stream));
    // The loader leaves the stream open. The surface has its own pixels, so closing here, before
    // the conversion, is fine and covers both outcomes.
    SDL_RWclose(stream);
    if (!loaded || !surfaceToImage(loaded.get(), out)) {
        error = IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace

// PNG pictures go to libpng directly (one copy in memory while they load), JPEG pictures to
// SDL2_image.
bool ImageCodec::decodeFile(const std::string& path, Image& out) {
    std::string error;
    bool decoded = false;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t signature[8] = {};
        const size_t got = std::fread(signature, 1, sizeof signature, file);
        // The decoders check the signature themselves and must see the file from its first byte. A
        // file shorter than 8 bytes fails `isPng` and is left for the JPEG path to refuse.
        std::rewind(file);
        if (internal::isPng(signature, got)) {
            decoded = internal::decodePngFile(file, out, error);
            std::fclose(file);
        } else {
            SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);  // closes the file with it
            // SDL takes over the file only when the wrapping succeeds; otherwise it is still ours
            // to close, and `decodeJpeg` reports the null stream.
            if (stream == nullptr) {
                std::fclose(file);
            }
            decoded = decodeJpeg(stream, out, error);
        }
    } else {
        error = "cannot open the file";
    }
    if (!decoded) {
        logf("Image: cannot decode %s: %s", path.c_str(), error.c_str());
    }
    return decoded;
}

bool ImageCodec::decodeBytes(const uint8_t* data, size_t size, Image& out) {
    // The upper bound is there for the cast to `int` below, which SDL's memory stream needs. That
    // stream reads the caller's bytes in place, so they must stay valid until this returns.
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        log("Image: cannot decode an empty buffer");
        return false;
    }
    std::string error;
    const bool decoded =
        internal::isPng(data, size)
            ? internal::decodePngBytes(data, size, out, error)
            : decodeJpeg(SDL_RWFromConstMem(data, static_cast<int>(size)), out, error);
    if (!decoded) {
        logf("Image: cannot decode %zu bytes: %s", size, error.c_str());
    }
    return decoded;
}

bool ImageCodec::readSize(const std::string& path, int& width, int& height) {
    // A PNG starts with its signature and then its IHDR chunk: length, type, width, height.
    uint8_t head[24] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        logf("Image: cannot read %s", path.c_str());
        return false;
    }
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // The 24 bytes are the signature (0-7), chunk length (8-11), type (12-15), width (16-19) and
    // height (20-23). A file that is shorter or begins differently takes the decoding path below.
    if (got == sizeof head && internal::isPng(head, got) &&
        std::memcmp(head + 12, "IHDR", 4) == 0) {
        // Bytes 00 00 02 80 give 2 * 256 + 128 = 640. Each byte is widened to unsigned before its
        // shift, so a top byte of 0x80 or more does not run into a sign bit.
        const auto bigEndian = [&head](int at) {
            return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
                   (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
        };
        const uint32_t w = bigEndian(16);
        const uint32_t h = bigEndian(20);
        if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) {
            logf("Image: %s has no picture size", path.c_str());
            return false;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    Image image;
    // `decodeFile` opens the file afresh and logs its own failure, so nothing is logged here.
    if (!decodeFile(path, image)) {
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

ImageFormat ImageCodec::formatForPath(const std::string& path) {
    return hasSuffix(path, ".jpg") || hasSuffix(path, ".jpeg") ? ImageFormat::Jpeg
                                                               : ImageFormat::Png;
}

namespace {

// Writes `surface` atomically: a temporary file renamed over `path`.
bool saveSurface(SDL_Surface* surface, const std::string& path, ImageFormat format,
                 int jpegQuality) {
    // The temporary file sits beside the target, so the rename stays in one directory and can
    // replace the old file in a single step.
    const std::string temporary = path + ".tmp";
    const int result = format == ImageFormat::Jpeg
                           ? IMG_SaveJPG(surface, temporary.c_str(), jpegQuality)
                           : IMG_SavePNG(surface, temporary.c_str());
    // The rename is tried only after a complete write. If either fails, the temporary file is
    // removed and a file already at `path` keeps its contents.
    if (result != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        logf("Image: cannot save %s: %s", path.c_str(), IMG_GetError());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ImageCodec::save(const Image& image, const std::string& path, ImageFormat format,
                      bool keepAlpha, int jpegQuality) {
    initCodecsOnce();
    // The fields of `Image` are public and can disagree; the copy loop below indexes by width and
    // height, so the buffer must have exactly that size.
    if (image.isEmpty() ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        logf("Image: nothing to save to %s", path.c_str());
        return false;
    }
    const bool alpha = keepAlpha && format == ImageFormat::Png;
    SurfacePtr surface(
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, alpha ? 32 : 24,
                                       alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24));
    if (!surface) {
        logf("Image: cannot save %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    auto* target = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < image.height; ++y) {
        // Rows are stepped by the surface's pitch, which may be larger than the pixels need.
        uint8_t* row = target + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            const int channels = alpha ? 4 : 3;
            // Without alpha the fourth byte is dropped, not blended: the pixel 200, 100, 50 with
            // alpha 0 is stored as 200, 100, 50.
            std::memcpy(row + static_cast<size_t>(x) * channels, p, channels);
        }
    }
    return saveSurface(surface.get(), path, format, jpegQuality);
}

// The surface only borrows the rows, and freeing it leaves them alone, so the caller keeps
// ownership and must not change or release them before this returns. `pitch` may exceed the row's
// colour bytes but not fall short: 5 pixels need at least 15.
bool ImageCodec::saveRgb(const uint8_t* rgb, int width, int height, int pitch,
                         const std::string& path, ImageFormat format, int jpegQuality) {
    initCodecsOnce();
    if (!rgb || width <= 0 || height <= 0 || pitch < width * 3) {
        logf("Image: nothing to save to %s", path.c_str());
        return false;
    }
    // A view of the caller's rows, not a copy.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb), width, height,
                                                          24, pitch, SDL_PIXELFORMAT_RGB24));
    if (!surface) {
        logf("Image: cannot save %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    return saveSurface(surface.get(), path, format, jpegQuality);
}

}  // namespace engine
