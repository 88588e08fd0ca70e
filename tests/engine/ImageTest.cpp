/*
 * Checks ImageCodec's saving, decoding and size reading on tiny pictures written to a temporary
 * directory. halfTransparent supplies a 4 by 3 picture with known pixels, which is saved and read
 * back through files or through bytes in memory. The failure cases start from an image or a size
 * with known values and check that a refused picture leaves them as they were.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/storage/FileSystem.h"
#include "support/TempDir.h"

namespace {

using engine::Image;
using engine::ImageCodec;
using engine::ImageFormat;

// Each pixel has its own pair of red and green, such as 180 and 160 at (3, 2), so mixed-up rows,
// columns or channels are noticed. The two left columns are opaque and the two right ones have
// alpha 100.
Image halfTransparent() {
    Image image(4, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(60 * x);
            p[1] = static_cast<uint8_t>(80 * y);
            p[2] = 200;
            p[3] = x < 2 ? 255 : 100;
        }
    }
    return image;
}

TEST(ImageTest, PngRoundTripKeepsOrDropsAlpha) {
    testing_support::TempDir dir;
    const Image original = halfTransparent();
    for (bool keepAlpha : {true, false}) {
        SCOPED_TRACE(keepAlpha ? "alpha kept" : "alpha dropped");
        const std::string path = dir.file(keepAlpha ? "a.png" : "b.png");
        ASSERT_TRUE(ImageCodec::save(original, path, ImageFormat::Png, keepAlpha));
        Image loaded;
        ASSERT_TRUE(ImageCodec::decodeFile(path, loaded));
        ASSERT_EQ(loaded.width, 4);
        ASSERT_EQ(loaded.height, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint8_t* want = original.pixel(x, y);
                const uint8_t* got = loaded.pixel(x, y);
                EXPECT_EQ(got[0], want[0]);
                EXPECT_EQ(got[1], want[1]);
                EXPECT_EQ(got[2], want[2]);
                // Dropping alpha must leave the colours as they were, not blend them by the old
                // alpha of 100, and the pixel then reads as opaque.
                EXPECT_EQ(got[3], keepAlpha ? want[3] : 255);
            }
        }
    }
}

TEST(ImageTest, DecodesBytesAndJpeg) {
    testing_support::TempDir dir;
    ASSERT_TRUE(ImageCodec::save(halfTransparent(), dir.file("p.jpg"), ImageFormat::Jpeg));
    Image jpeg;
    ASSERT_TRUE(ImageCodec::decodeFile(dir.file("p.jpg"), jpeg));
    // JPEG is lossy, so the colours are not compared. It also stores no alpha, so a decoded pixel
    // has to be opaque.
    EXPECT_EQ(jpeg.width, 4);
    EXPECT_EQ(jpeg.pixel(0, 0)[3], 255);

    ASSERT_TRUE(ImageCodec::save(halfTransparent(), dir.file("p.png"), ImageFormat::Png));
    const auto bytes = engine::FileSystem::getInstance().getDataFromFile(dir.file("p.png"));
    Image fromBytes;
    ASSERT_TRUE(ImageCodec::decodeBytes(bytes, fromBytes));
    // The last pixel lies in the translucent half, so this also shows that saving a PNG without
    // the keepAlpha argument keeps alpha.
    EXPECT_EQ(fromBytes.pixel(3, 2)[3], 100);
}

// A 1 x 1 BMP picture, a kind SDL2_image could decode.
std::vector<uint8_t> tinyBmp() {
    std::vector<uint8_t> bytes = {'B', 'M'};
    // BMP numbers are little-endian, so the lowest byte goes first: 58 becomes 58, 0, 0, 0.
    const auto add32 = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // The whole size: 54 bytes of headers, which is also the offset of the pixels written below,
    // and one row of 4.
    add32(58);
    add32(0);
    add32(54);
    add32(40);
    add32(1);
    add32(1);
    // Two 16-bit fields written as one 32-bit number, giving the bytes 1, 0, 24, 0.
    add32(1 | (24 << 16));  // one plane, 24 bits a pixel
    add32(0);
    add32(4);
    add32(2835);
    add32(2835);
    add32(0);
    add32(0);
    add32(0x00ff0000);  // one blue pixel and the row's padding
    return bytes;
}

TEST(ImageTest, GarbageAndPicturesOfOtherKindsLeaveTheImageAlone) {
    testing_support::TempDir dir;
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    // A GIMP picture header that asks for an impossible size.
    const std::string xcf("gimp xcf IF\0\0\0\rIHDR\0 \0\x89\x04", 24);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"garbage", garbage},
        {"nothing", {}},
        {"a BMP picture", tinyBmp()},
        {"a GIMP picture", std::vector<uint8_t>(xcf.begin(), xcf.end())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        // The 1 by 1 size is the mark that must survive each failed decode.
        Image image(1, 1);
        EXPECT_FALSE(ImageCodec::decodeBytes(c.bytes, image));
        // The same bytes go through a file with a .png name, so the extension must not talk the
        // codec into accepting them.
        ASSERT_TRUE(engine::FileSystem::getInstance().writeDataToFile(c.bytes, dir.file("p.png")));
        EXPECT_FALSE(ImageCodec::decodeFile(dir.file("p.png"), image));
        EXPECT_EQ(image.width, 1);
        EXPECT_TRUE(log.containsFragment("Image: cannot decode"));
    }
    Image image(1, 1);
    EXPECT_FALSE(ImageCodec::decodeFile("/nonexistent/picture.png", image));
    EXPECT_EQ(image.width, 1);
}

TEST(ImageTest, ReadsThePictureSizeWithoutDecodingAPng) {
    testing_support::TempDir dir;
    ASSERT_TRUE(ImageCodec::save(halfTransparent(), dir.file("p.png"), ImageFormat::Png));
    ASSERT_TRUE(ImageCodec::save(halfTransparent(), dir.file("p.jpg"), ImageFormat::Jpeg));
    auto& files = engine::FileSystem::getInstance();
    std::vector<uint8_t> head = files.getDataFromFile(dir.file("p.png"));
    // 8 bytes of signature, 8 of chunk length and type, then 4 each for width and height make 24,
    // the shortest PNG start that holds both sizes.
    head.resize(24);  // the signature and the header chunk's size fields, no pixels
    ASSERT_TRUE(files.writeDataToFile(head, dir.file("head.png")));
    const std::vector<uint8_t> notAPicture = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    ASSERT_TRUE(files.writeDataToFile(notAPicture, dir.file("garbage.png")));
    // 20 bytes hold the width but end before the height, so the reader must refuse the file and
    // not report half a size.
    ASSERT_TRUE(files.writeDataToFile(std::vector<uint8_t>(head.begin(), head.begin() + 20),
                                      dir.file("short.png")));

    struct Case {
        const char* file;
        bool read;
    };
    for (const Case& c :
         {Case{"p.png", true}, Case{"head.png", true}, Case{"p.jpg", true},
          Case{"garbage.png", false}, Case{"short.png", false}, Case{"missing.png", false}}) {
        SCOPED_TRACE(c.file);
        engine::LogCapture log;
        // No picture has a size of -1, so the checks below can tell that a failed read wrote to
        // neither variable.
        int width = -1;
        int height = -1;
        EXPECT_EQ(ImageCodec::readSize(dir.file(c.file), width, height), c.read);
        EXPECT_EQ(width, c.read ? 4 : -1);
        EXPECT_EQ(height, c.read ? 3 : -1);
    }
}

}  // namespace
