/*
 * Decodes a PNG from memory or an open file into 8-bit RGBA with libpng. Both entry points attach
 * their source to a `Decoder` and share `decode`, which reads the header, checks the size,
 * allocates the image and lets libpng write into its rows. An error inside libpng leaves its text
 * in the `Decoder` and jumps back to the step that was running, which returns false.
 */
#include "engine/image/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <new>
#include <vector>

namespace engine::internal {

namespace {

// Larger pictures are refused rather than allocated: 64 megapixels are 256 MB of rows.
constexpr png_uint_32 kMaxSide = 16384;
// Needed besides the side limit, since 16384 x 16384 is four times this many pixels; 8192 x 8192
// is exactly the limit and passes.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Owns the libpng structures and the text of the last error. libpng holds this object's address
// for `onError`, so it must not be copied. Either pointer may be null after construction, which
// `decode` checks before use.
struct Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[256] = "";

    Decoder() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (png != nullptr) {
            info = png_create_info_struct(png);
        }
    }
    ~Decoder() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // libpng does not expect an error handler to return. The text is copied first because the jump
    // abandons the frames that produced it.
    static void onError(png_structp png, png_const_charp message) {
        auto* self = static_cast<Decoder*>(png_get_error_ptr(png));
        std::snprintf(self->error, sizeof self->error, "%s", message);
        png_longjmp(png, 1);
    }
    static void onWarning(png_structp, png_const_charp) {}

    static void readMemory(png_structp png, png_bytep target, png_size_t length) {
        auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
        // `at` never passes `size`, so the subtraction cannot wrap, whereas adding `length` to
        // `at` might overflow.
        if (length > source->size - source->at) {
            png_error(png, "the data end before the picture does");
        }
        std::memcpy(target, source->data + source->at, length);
        source->at += length;
    }
};

// libpng reports errors with longjmp, so the two steps below keep nothing with a destructor
// in their frames.

// Reads the header and sets the transforms to 8-bit RGBA; the picture's size, or false.
bool readHeader(Decoder& decoder, png_uint_32& width, png_uint_32& height) {
    png_structp png = decoder.png;
    png_infop info = decoder.info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Set before the header is read, so that libpng itself rejects an oversized side.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    const int colour = png_get_color_type(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparentColour) {
        png_set_tRNS_to_alpha(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !transparentColour) {
        // Only pictures with no alpha of their own get the opaque filler; with a transparent
        // colour the alpha comes from tRNS. A plain grey 0x80 thus ends as 80 80 80 ff.
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Applies the transforms to `info`, so the row size read below is that of the converted rows
    // and not of the file.
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // The image's rows hold exactly width * 4 bytes; a longer libpng row would be written past
    // them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        std::snprintf(decoder.error, sizeof decoder.error, "unexpected row layout");
        return false;
    }
    return true;
}

bool readPixels(Decoder& decoder, png_bytep* rows) {
    // The jump target set in `readHeader` ended when that function returned, so this step needs
    // its own.
    if (setjmp(png_jmpbuf(decoder.png))) {
        return false;
    }
    png_read_image(decoder.png, rows);
    // Reads on to the end of the file's chunks, so data cut off after the last row still count as
    // a failure.
    png_read_end(decoder.png, nullptr);
    return true;
}

bool decode(Decoder& decoder, Image& out, std::string& error) {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (decoder.png == nullptr || decoder.info == nullptr) {
        error = "out of memory";
        return false;
    }
    if (!readHeader(decoder, width, height)) {
        error = decoder.error;
        return false;
    }
    if (width == 0 || height == 0 || uint64_t{width} * height > kMaxPixels) {
        error = "the picture is too large";
        return false;
    }
    Image image;
    std::vector<png_bytep> rows;
    try {
        image = Image(static_cast<int>(width), static_cast<int>(height));
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        // The pointers lead into the image's own buffer, which must not be resized until the
        // pixels are read.
        rows[y] = image.pixel(0, static_cast<int>(y));
    }
    if (!readPixels(decoder, rows.data())) {
        error = decoder.error;
        return false;
    }
    // Moved only after a complete read, so a failure halfway never shows in `out`.
    out = std::move(image);
    return true;
}

}  // namespace

bool isPng(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool decodePngBytes(const uint8_t* data, size_t size, Image& out, std::string& error) {
    Decoder decoder;
    MemorySource source{data, size};
    if (decoder.png != nullptr) {
        png_set_read_fn(decoder.png, &source, Decoder::readMemory);
    }
    return decode(decoder, out, error);
}

// Reads from the file's current position, which must be the start of the signature. The file stays
// open and remains the caller's.
bool decodePngFile(std::FILE* file, Image& out, std::string& error) {
    Decoder decoder;
    if (decoder.png != nullptr) {
        png_init_io(decoder.png, file);
    }
    return decode(decoder, out, error);
}

}  // namespace engine::internal
