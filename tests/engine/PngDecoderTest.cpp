#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"

namespace {

using engine::Image;
using engine::ImageCodec;

// One kind of PNG a course or the app's assets may hold.
struct PngKind {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced = false;
    // For palettes: how many entries carry alpha in tRNS (0: none; 1 with `keyOnly`: a single
    // fully transparent entry, the colour-key case).
    int transparentEntries = 0;
    bool keyOnly = false;
    bool transparentColour = false;  // grey or RGB with one transparent value
    // SDL2_image gives colours that are not grey for a grey picture with a transparent level
    // (it expands the grey to two channels and reads them as RGB): there the expected pixels
    // are the grey levels, transparent where the level is the transparent one.
    bool sdlImageWrong = false;
};

constexpr int kWidth = 13;
constexpr int kHeight = 7;

uint8_t sample(uint32_t i) {
    return static_cast<uint8_t>((i * 2654435761u) >> 24);
}

// libpng's errors jump out of this frame, which therefore holds nothing of its own.
bool writeImage(png_structp png, png_infop info, FILE* file, const PngKind& kind,
                std::vector<png_color>& palette, std::vector<png_byte>& alpha,
                std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, kind.bitDepth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_color_16 key{};
    key.gray = static_cast<png_uint_16>(rows[0][0] >> (8 - std::min(kind.bitDepth, 8)));
    if (kind.colourType == PNG_COLOR_TYPE_RGB) {  // the first pixel's colour
        key.red = rows[0][0];
        key.green = rows[0][1];
        key.blue = rows[0][2];
    }
    if (!alpha.empty()) {
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    } else if (kind.transparentColour) {
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

// Writes a 13 x 7 picture of `kind` with varied samples; false when libpng refused.
bool writePng(const std::string& path, const PngKind& kind) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows(kHeight);
    std::vector<png_bytep> rowPointers(kHeight);
    const int samplesPerPixel = kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                                : kind.colourType == PNG_COLOR_TYPE_RGB        ? 3
                                : kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                               : 1;
    const size_t rowBytes = (static_cast<size_t>(kWidth) * samplesPerPixel * kind.bitDepth + 7) / 8;
    for (int y = 0; y < kHeight; ++y) {
        rows[y].resize(rowBytes);
        for (size_t b = 0; b < rowBytes; ++b) {
            rows[y][b] = sample(static_cast<uint32_t>(y * 131 + b));
        }
        rowPointers[y] = rows[y].data();
    }
    // Palette indices stay within the palette.
    const int entries = kind.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << kind.bitDepth : 0;
    std::vector<png_color> palette(entries);
    std::vector<png_byte> alpha(kind.transparentEntries);
    for (int i = 0; i < entries; ++i) {
        palette[i] = {sample(3 * i + 1), sample(3 * i + 2), sample(3 * i + 3)};
    }
    for (int i = 0; i < kind.transparentEntries; ++i) {
        alpha[i] = kind.keyOnly ? 0 : sample(7 * i + 5);
    }
    const bool ok = writeImage(png, info, file, kind, palette, alpha, rowPointers);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

// The picture as SDL2_image decodes it, converted to RGBA.
Image decodeWithSdlImage(const std::string& path) {
    Image image;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        return image;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        return image;
    }
    image = Image(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(image.pixel(0, y), static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return image;
}

// The 8-bit grey picture `writePng` writes with a transparent level, as RGBA.
Image greyWithTransparentLevel() {
    Image image(kWidth, kHeight);
    const uint8_t key = sample(0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t level = sample(static_cast<uint32_t>(y * 131 + x));
            uint8_t* p = image.pixel(x, y);
            p[0] = p[1] = p[2] = level;
            p[3] = level == key ? 0 : 255;
        }
    }
    return image;
}

TEST(PngDecoderTest, EveryKindOfPngGivesThePixelsSdlImageGives) {
    const PngKind kinds[] = {
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16},
        {"rgb 8, a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, 0, false, true},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
        {"grey 8, a transparent level", PNG_COLOR_TYPE_GRAY, 8, false, 0, false, true, true},
        {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 4, partly transparent entries", PNG_COLOR_TYPE_PALETTE, 4, false, 9},
        {"palette 8, one transparent entry", PNG_COLOR_TYPE_PALETTE, 8, false, 1, true},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
        {"interlaced rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"interlaced palette 2", PNG_COLOR_TYPE_PALETTE, 2, true, 2},
    };
    testing_support::TempDir dir;
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir.file("picture.png");
        ASSERT_TRUE(writePng(path, kind));
        const Image expected =
            kind.sdlImageWrong ? greyWithTransparentLevel() : decodeWithSdlImage(path);
        ASSERT_EQ(expected.width, 13);
        Image fromFile;
        ASSERT_TRUE(ImageCodec::decodeFile(path, fromFile));
        EXPECT_EQ(fromFile.width, 13);
        EXPECT_EQ(fromFile.height, 7);
        EXPECT_EQ(fromFile.rgba, expected.rgba);
        const std::string bytes = engine::FileSystem::getInstance().getStringFromFile(path);
        Image fromBytes;
        ASSERT_TRUE(ImageCodec::decodeBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            bytes.size(), fromBytes));
        EXPECT_EQ(fromBytes.rgba, expected.rgba);
    }
}

TEST(PngDecoderTest, DamagedOrOversizedPngsAreRefusedAndLeaveTheImageAsItWas) {
    testing_support::TempDir dir;
    const std::string path = dir.file("picture.png");
    ASSERT_TRUE(writePng(path, {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8}));
    const std::string whole = engine::FileSystem::getInstance().getStringFromFile(path);
    std::string badCrc = whole;
    badCrc[29] ^= 0x55;  // the IHDR chunk's CRC
    std::string huge = whole;
    // IHDR width and height (bytes 16-23) set to 20000 x 20000, its CRC fixed.
    for (int at : {16, 20}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = static_cast<char>(20000 >> 8);
        huge[at + 3] = static_cast<char>(20000 & 0xff);
    }
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17));
    for (int i = 0; i < 4; ++i) {
        huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in its pixel data", whole.substr(0, whole.size() - 30)},
        {"cut after its header", whole.substr(0, 40)},
        {"a header with a wrong checksum", badCrc},
        {"20000 x 20000 pixels", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image kept(2, 2);
        kept.pixel(0, 0)[0] = 77;
        EXPECT_FALSE(ImageCodec::decodeBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                             c.bytes.size(), kept));
        ASSERT_TRUE(engine::FileSystem::getInstance().writeStringToFile(c.bytes, path));
        EXPECT_FALSE(ImageCodec::decodeFile(path, kept));
        EXPECT_EQ(kept.width, 2);
        EXPECT_EQ(kept.pixel(0, 0)[0], 77);
    }
}

}  // namespace
