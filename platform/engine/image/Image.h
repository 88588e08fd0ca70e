#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A decoded picture in memory: tightly packed RGBA rows (straight alpha), top row first.
// A plain value; any thread.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    Image() = default;
    // Transparent black pixels.
    Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    bool isEmpty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

enum class ImageFormat { Png, Jpeg };

// Decoding and saving with SDL2_image. Any thread (no engine state is touched).
//
// A file or bytes that are not a picture of a known kind give false and log one line; the
// output image is left untouched then.
class ImageCodec {
public:
    static bool decodeFile(const std::string& path, Image& out);
    static bool decodeBytes(const uint8_t* data, size_t size, Image& out);
    static bool decodeBytes(const std::vector<uint8_t>& data, Image& out) {
        return decodeBytes(data.data(), data.size(), out);
    }
    // Writes atomically (a temporary file renamed over `path`). `keepAlpha` false stores an
    // opaque picture: PNG without the alpha channel (colours kept as they are); JPEG never
    // has alpha. `jpegQuality` 0-100.
    static bool save(const Image& image, const std::string& path, ImageFormat format,
                     bool keepAlpha = true, int jpegQuality = 90);
    // Saves opaque rows of RGB bytes (`pitch` bytes apart) as they are, atomically, without
    // copying them first.
    static bool saveRgb(const uint8_t* rgb, int width, int height, int pitch,
                        const std::string& path, ImageFormat format, int jpegQuality = 90);
    // The size of the picture in the file at `path`, from its header for a PNG (no pixels are
    // decoded), else by decoding it. False (logged) when it is no picture; the sizes are left
    // untouched then.
    static bool readSize(const std::string& path, int& width, int& height);
    // By the extension: ".jpg"/".jpeg" is JPEG, anything else PNG.
    static ImageFormat formatForPath(const std::string& path);
};

}  // namespace engine
