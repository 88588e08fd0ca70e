/*
 * Checks the software raster against slow models that work out one pixel at a time. reference()
 * gives the expected blend, bilinearReference() the expected smooth scaling, and pixelAt() reads a
 * prepared picture in either of its two stored forms. The blending tests prepare a picture, keep a
 * copy of the target, draw, then compare the whole target, so a stray write outside the clip
 * counts like a wrong blend. Comparisons are exact: a change of rounding on either side fails
 * them. Image bytes run r, g, b, a, while target words hold alpha in the top byte, then red, green
 * and blue.
 */
#include "engine/render/SoftwareRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace {

using engine::Color4B;
using engine::Image;
using engine::raster::PixelRect;

// Divides by 255 rounding to nearest, without a division, for products of two bytes (0 to 65025).
// For 128·127 = 16256: adding 128 gives 16384, its own 256th part is 64, and 16448 >> 8 is 64, the
// rounding of 63.75.
uint32_t div255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// Shifts of 0, 8, 16 and 24 pick blue, green, red and alpha, the order of p in reference().
uint32_t channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

// The blend the raster promises, one channel at a time: the straight pixel premultiplied,
// tinted (rgb by the tint's colour, all by its opacity), then over the target.
uint32_t reference(const uint8_t* rgba, const Color4B& tint, uint32_t target) {
    const uint32_t a = rgba[3];
    // The source bytes are r, g, b, a, so red and blue change places here to match the byte order
    // of a target word.
    uint32_t p[4] = {div255(rgba[2] * a), div255(rgba[1] * a), div255(rgba[0] * a), a};  // b g r a
    const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
    const uint32_t colour[3] = {tint.b, tint.g, tint.r};
    for (int k = 0; k < 3; ++k) {
        // A coloured tint rounds twice, first after the colour and then after the opacity; merging
        // both into one division could differ by one. For white the two branches agree, since
        // div255(p · 255) is exactly p.
        p[k] = white ? div255(p[k] * tint.a) : div255(div255(p[k] * colour[k]) * tint.a);
    }
    // Alpha takes the tint's opacity but not its colour. It must be final before the loop below,
    // which weighs the target by 255 - p[3].
    p[3] = div255(p[3] * tint.a);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // The sum stays within a byte, so plain OR and shift cannot carry into the next channel: a
        // premultiplied colour is at most its alpha p[3], and the target's share is at most 255 -
        // p[3].
        out |= (p[k] + div255(channel(target, 8 * k) * (255 - p[3]))) << (8 * k);
    }
    return out;
}

// A picture whose alpha changes along each row: transparent stretches short and long, a long
// opaque stretch and every level between; `twoColours` gives every third pixel another colour.
Image testPicture(int w, int h, bool twoColours) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            // The factor 7 shifts the pattern from row to row, so runs start at different columns:
            // opaque pixels begin at x = 5 in row 0, while row 1 starts at phase 7, already
            // opaque. A 1×1 picture has only phase 0 and is wholly transparent.
            const int phase = (x + 7 * y) % 90;
            const bool other = twoColours && (x + y) % 3 == 0;
            p[0] = other ? 20 : 230;
            p[1] = other ? 200 : 60;
            p[2] = other ? 90 : 10;
            // Phases 45 to 79 give alphas 135 to 237 in steps of 3. The transparent phases 80 to
            // 89 join 0 to 4 of the next period, making a gap of 15 pixels in a wide row.
            p[3] = phase < 5    ? 0
                   : phase < 45 ? 255
                   : phase < 80 ? static_cast<uint8_t>(phase * 3)
                                : 0;
        }
    }
    return image;
}

// The seed is fixed and the unsigned arithmetic wraps, so each call of the same size returns the
// same pixels and a failure can be repeated.
std::vector<uint32_t> testTarget(int w, int h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    uint32_t state = 12345;
    for (uint32_t& p : pixels) {
        state = state * 1103515245u + 12345u;
        p = state;  // any pixel, translucent ones too
    }
    return pixels;
}

// Small enough to check by hand: the expected words are written out rather than taken from
// reference(), so this test also holds if that model is changed by mistake.
TEST(SoftwareRasterTest, BlendsAsTheSoftwareRendererDoesAndSkipsTransparentRuns) {
    // Destination opaque grey; a half-transparent red fill, then a picture with transparent,
    // half-transparent and opaque pixels.
    uint32_t pixels[4 * 2];
    std::fill(std::begin(pixels), std::end(pixels), 0xFF808080u);
    engine::raster::Surface target{pixels, 4 * 4, 4, 2};
    // Only row 0 is filled; row 1 keeps its grey for the blit further down.
    engine::raster::fill(target, {0, 0, 4, 1}, {255, 0, 0, 128});
    EXPECT_EQ(pixels[0], 0xFFC04040u);  // 255·128/255 + 128·127/255, 128·127/255
    Image image(4, 1);
    const uint8_t rgba[16] = {0, 0, 255, 0, 0, 0, 255, 128, 0, 0, 255, 255, 0, 255, 0, 255};
    std::copy(std::begin(rgba), std::end(rgba), image.rgba.begin());
    // Arguments are the image, the part of it to use, the size to draw at, and whether to scale
    // smoothly (true) or take the nearest pixel (false).
    const auto prepared = engine::raster::prepare(image, {0, 0, 4, 1}, 4, 1, true);
    EXPECT_FALSE(prepared.allOpaque);
    // The half-transparent pixel and the two opaque ones after it share a single run; two opaque
    // pixels do not get one of their own.
    ASSERT_EQ(prepared.runs.size(), 1u);  // the transparent first pixel is no run
    EXPECT_EQ(prepared.runs[0].start, 1);
    // The picture's corner goes to (0, 1), so its four pixels land on words 4 to 7. The
    // half-transparent blue gives 128 + 64 = 0xC0 in blue and leaves 64 = 0x40 of the grey in red
    // and green.
    engine::raster::blit(target, prepared, 0, 1, {0, 0, 4, 2}, {255, 255, 255, 255});
    EXPECT_EQ(pixels[4], 0xFF808080u);
    EXPECT_EQ(pixels[5], 0xFF4040C0u);
    EXPECT_EQ(pixels[6], 0xFF0000FFu);
    EXPECT_EQ(pixels[7], 0xFF00FF00u);
    // Tinted half transparent, clipped to the last two pixels.
    std::fill(std::begin(pixels) + 4, std::end(pixels), 0xFF000000u);
    // The clip is in target coordinates and starts at x = 2, inside the picture's run, so the blit
    // has to enter the run partway. Word 5 stays black although the picture has a visible pixel
    // there.
    engine::raster::blit(target, prepared, 0, 1, {2, 1, 2, 1}, {255, 255, 255, 128});
    EXPECT_EQ(pixels[5], 0xFF000000u);
    // Opaque blue at opacity 128 becomes 128 = 0x80 over black; alpha is 128 + 127 = 255, so the
    // target stays opaque.
    EXPECT_EQ(pixels[6], 0xFF000080u);
    EXPECT_EQ(pixels[7], 0xFF008000u);
}

TEST(SoftwareRasterTest, ScaledPicturesAreResampledOnceToTheirPixels) {
    Image image(2, 1);
    const uint8_t rgba[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::copy(std::begin(rgba), std::end(rgba), image.rgba.begin());
    // Nearest takes source column x · 2 / 4 rounded down, so columns 0 and 1 are red and 2 and 3
    // blue, in both rows.
    const auto nearest = engine::raster::prepare(image, {0, 0, 2, 1}, 4, 2, false);
    ASSERT_EQ(nearest.pixels.size(), 8u);
    EXPECT_EQ(nearest.pixels[1], 0xFFFF0000u);
    EXPECT_EQ(nearest.pixels[2], 0xFF0000FFu);
    EXPECT_TRUE(nearest.allOpaque);
    const auto linear = engine::raster::prepare(image, {0, 0, 2, 1}, 4, 1, true);
    EXPECT_EQ(linear.pixels[0], 0xFFFF0000u);  // the edges keep their colour
    EXPECT_EQ(linear.pixels[3], 0xFF0000FFu);
    // Column 1 has its centre at 1.5 · 2 / 4 - 0.5 = 0.25 in the source, so red is 255 · 0.75 =
    // 191.25, rounded to 191. Column 0 falls at -0.25 and is held at 0, which keeps the edge pure
    // red.
    EXPECT_EQ((linear.pixels[1] >> 16) & 0xFF, 191u);  // a quarter of the way to blue
}

TEST(SoftwareRasterTest, BlitsEqualThePixelByPixelBlendForEveryPictureClipAndTint) {
    struct Case {
        int width;
        int height;
        bool twoColours;
        PixelRect clip;
        Color4B tint;
    };
    const Color4B identity{255, 255, 255, 255};
    const Color4B faded{255, 255, 255, 100};
    const Color4B coloured{200, 100, 50, 180};
    // Widths from 1 to 121 exercise short and long rows. The clips of 200 reach past the target,
    // so the surface's own bounds must cut too; others begin or end inside the picture, such as
    // the last, which leaves only target columns 6 to 8.
    const Case cases[] = {
        {1, 1, false, {0, 0, 200, 200}, identity},  {3, 2, false, {0, 0, 200, 200}, identity},
        {5, 3, true, {0, 0, 200, 200}, identity},   {37, 5, false, {0, 0, 200, 200}, identity},
        {37, 5, true, {0, 0, 200, 200}, identity},  {121, 9, false, {0, 0, 200, 200}, identity},
        {121, 9, true, {0, 0, 200, 200}, identity}, {121, 9, false, {13, 4, 61, 5}, identity},
        {121, 9, true, {13, 4, 61, 5}, identity},   {121, 9, false, {0, 0, 200, 200}, faded},
        {121, 9, true, {11, 0, 77, 200}, faded},    {121, 9, false, {0, 0, 200, 200}, coloured},
        {121, 9, true, {0, 3, 200, 200}, coloured}, {70, 4, false, {0, 0, 9, 200}, coloured},
    };
    // The target is larger than the widest picture at its offset (6 + 121 = 127 of 140 columns, 2
    // + 9 = 11 of 20 rows), leaving a margin on each side where stray writes show up.
    constexpr int kW = 140;
    constexpr int kH = 20;
    constexpr int kX = 6;
    constexpr int kY = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.twoColours ? " two colours" : " one colour") + " tint a " +
                     std::to_string(c.tint.a));
        const Image image = testPicture(c.width, c.height, c.twoColours);
        const auto picture =
            engine::raster::prepare(image, {0, 0, c.width, c.height}, c.width, c.height, true);
        // One colour is kept as coverage, two as premultiplied pixels.
        EXPECT_EQ(picture.coverage.empty(), c.twoColours);
        // Exactly one of the two stores is filled, so code that reads a prepared picture can
        // choose by testing whether coverage is empty, as pixelAt() does.
        EXPECT_EQ(picture.pixels.empty(), !c.twoColours);
        std::vector<uint32_t> pixels = testTarget(kW, kH);
        // The blit overwrites its target, and the expected blend needs the old pixels, so they are
        // copied first.
        const std::vector<uint32_t> before = pixels;
        engine::raster::Surface target{pixels.data(), kW * 4, kW, kH};
        engine::raster::blit(target, picture, kX, kY, c.clip, c.tint);
        // The order of the intersections does not matter; the result is the area in target
        // coordinates where the blit may write.
        const PixelRect drawn =
            PixelRect{kX, kY, c.width, c.height}.intersect(c.clip).intersect({0, 0, kW, kH});
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const size_t i = static_cast<size_t>(y) * kW + x;
                const bool inside =
                    x >= drawn.x && x < drawn.x + drawn.w && y >= drawn.y && y < drawn.y + drawn.h;
                // The source pixel is looked up only when inside, which keeps x - kX and y - kY
                // within the picture.
                const uint32_t want =
                    inside ? reference(image.pixel(x - kX, y - kY), c.tint, before[i]) : before[i];
                // Mismatches are counted and checked once per case, so a broken blend gives one
                // message rather than thousands.
                wrong += pixels[i] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SoftwareRasterTest, PicturesOfOnePixelValueAndSolidFillsBlendAsEachPixelWould) {
    // A stretched pixel (the dimming behind a popup): opaque or translucent, one colour kept
    // as coverage or as pixels, scaled up, under every kind of tint.
    struct Case {
        std::array<uint8_t, 4> rgba;
        Color4B tint;
    };
    // The cases pair an opaque or translucent source with white and coloured tints, full and
    // partial. With alpha 0 the model returns the target as it was, since div255(t · 255) is t, so
    // that case demands an untouched target.
    const Case cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 128}},      {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{255, 255, 255, 255}, {255, 255, 255, 77}}, {{30, 140, 220, 255}, {200, 100, 50, 255}},
        {{30, 140, 220, 90}, {255, 255, 255, 255}},  {{30, 140, 220, 90}, {200, 100, 50, 180}},
        {{30, 140, 220, 0}, {255, 255, 255, 255}},
    };
    constexpr int kW = 50;
    constexpr int kH = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rgba[3]) + " tint " + std::to_string(c.tint.r) + "," +
                     std::to_string(c.tint.a));
        Image image(1, 1);
        std::copy(c.rgba.begin(), c.rgba.end(), image.rgba.begin());
        // One source pixel is stretched to 40×9, so each drawn pixel has the same expected source
        // and the model can read c.rgba directly.
        const auto picture = engine::raster::prepare(image, {0, 0, 1, 1}, 40, 9, true);
        EXPECT_TRUE(picture.uniform);
        std::vector<uint32_t> pixels = testTarget(kW, kH);
        const std::vector<uint32_t> before = pixels;
        engine::raster::Surface target{pixels.data(), kW * 4, kW, kH};
        // The picture covers columns 4 to 43 and rows 2 to 10; the clip ends it at column 29,
        // which gives the bounds of `inside` below.
        engine::raster::blit(target, picture, 4, 2, {0, 0, 30, kH}, c.tint);
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const size_t i = static_cast<size_t>(y) * kW + x;
                const bool inside = x >= 4 && x < 30 && y >= 2 && y < 11;
                const uint32_t want =
                    inside ? reference(c.rgba.data(), c.tint, before[i]) : before[i];
                wrong += pixels[i] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // A solid fill of every alpha, over rows whose lengths leave every remainder of four.
    for (int alpha = 0; alpha < 256; ++alpha) {
        SCOPED_TRACE(alpha);
        std::vector<uint32_t> pixels = testTarget(kW, kH);
        const std::vector<uint32_t> before = pixels;
        engine::raster::Surface target{pixels.data(), kW * 4, kW, kH};
        const Color4B colour{30, 140, 220, static_cast<uint8_t>(alpha)};
        // Widths run from 3 to 31 and start over each 29 alphas, so the right edge is at most
        // column 31 of 50. The start at column 1 also keeps the fill off the beginning of the row.
        engine::raster::fill(target, {1, 1, 3 + alpha % 29, 7}, colour);
        const uint8_t rgba[4] = {colour.r, colour.g, colour.b, colour.a};
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const size_t i = static_cast<size_t>(y) * kW + x;
                const bool inside = x >= 1 && x < 4 + alpha % 29 && y >= 1 && y < 8;
                // A fill takes a straight colour and no tint, so it is expected to equal a picture
                // pixel of that colour under the white tint.
                const uint32_t want =
                    inside ? reference(rgba, {255, 255, 255, 255}, before[i]) : before[i];
                wrong += pixels[i] != want ? 1 : 0;
            }
        }
        // Stops at the first wrong alpha instead of reporting up to 256 failures.
        ASSERT_EQ(wrong, 0);
    }
}

TEST(SoftwareRasterTest, EveryAlphaOverEveryTargetByteBlendsExactly) {
    // Pixel (x, y): alpha x of the colour of row y, over a target whose bytes in row y are y.
    // Row by row as pictures of one colour each (kept as coverage), and as one picture of
    // many colours (premultiplied pixels).
    auto rowColour = [](int y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(y);
        p[1] = static_cast<uint8_t>(255 - y);
        // Wraps past 255, for example 7 · 100 = 700 becomes 188, so blue varies in another rhythm
        // than red and green.
        p[2] = static_cast<uint8_t>(7 * y);
    };
    Image whole(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            rowColour(y, whole.pixel(x, y));
            whole.pixel(x, y)[3] = static_cast<uint8_t>(x);
        }
    }
    // Both passes start from the same target and expect the same result, so the two stored forms
    // are held to identical rounding.
    for (const bool rowByRow : {true, false}) {
        SCOPED_TRACE(rowByRow ? "one colour a picture" : "one picture");
        std::vector<uint32_t> pixels(256 * 256);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Multiplying by 0x01010101 copies the row number into all four bytes: row 128 becomes
            // 0x80808080. At 255 it is 0xFFFFFFFF, so it does not overflow.
            pixels[i] = 0x01010101u * static_cast<uint32_t>(i / 256);
        }
        const std::vector<uint32_t> before = pixels;
        engine::raster::Surface target{pixels.data(), 256 * 4, 256, 256};
        const Color4B identity{255, 255, 255, 255};
        if (rowByRow) {
            for (int y = 0; y < 256; ++y) {
                Image row(256, 1);
                std::copy_n(whole.pixel(0, y), 256 * 4, row.rgba.begin());
                const auto picture = engine::raster::prepare(row, {0, 0, 256, 1}, 256, 1, true);
                // Without this check the pass could succeed while exercising the premultiplied
                // form twice and the coverage form not at all.
                ASSERT_FALSE(picture.coverage.empty());
                engine::raster::blit(target, picture, 0, y, {0, 0, 256, 256}, identity);
            }
        } else {
            const auto picture = engine::raster::prepare(whole, {0, 0, 256, 256}, 256, 256, true);
            ASSERT_TRUE(picture.coverage.empty());
            engine::raster::blit(target, picture, 0, 0, {0, 0, 256, 256}, identity);
        }
        int wrong = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const size_t i = static_cast<size_t>(y) * 256 + x;
                wrong += pixels[i] != reference(whole.pixel(x, y), identity, before[i]) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A picture of pseudo-random colours; with `border`, its outer pixels are transparent and
// the ones next to them half transparent. `opaque`: every pixel opaque.
Image randomPicture(int w, int h, uint32_t seed, bool opaque) {
    Image image(w, h);
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, the lowest byte after 256 steps, so
        // bits 16 to 23 are used. Alpha gets a random value too and is replaced below where the
        // position asks for it.
        image.rgba[i] = static_cast<uint8_t>(seed >> 16);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance to the nearest side. With sides of one or two pixels it is 0 everywhere, so
            // such a picture is wholly transparent unless `opaque` is set; random alpha starts two
            // pixels in.
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            uint8_t& a = image.pixel(x, y)[3];
            a = opaque ? 255 : edge == 0 ? 0 : edge == 1 ? 128 : a;
        }
    }
    return image;
}

// Coverage holds one byte for each pixel and `pixels` one word, so either size is the picture's
// area.
size_t pixelCount(const engine::raster::PreparedPicture& picture) {
    return picture.coverage.empty() ? picture.pixels.size() : picture.coverage.size();
}

// Premultiplied pixel `i` of a prepared picture, whichever way it is kept.
uint32_t pixelAt(const engine::raster::PreparedPicture& picture, size_t i) {
    if (picture.coverage.empty()) {
        return picture.pixels[i];
    }
    // In the coverage form the shared colour is straight, with red in bits 16 to 23, and each
    // pixel adds only its alpha. Blending that over a target of 0 adds nothing and leaves the
    // premultiplied pixel.
    const uint8_t straight[4] = {static_cast<uint8_t>(picture.color >> 16),
                                 static_cast<uint8_t>(picture.color >> 8),
                                 static_cast<uint8_t>(picture.color), picture.coverage[i]};
    return reference(straight, {255, 255, 255, 255}, 0);
}

// Pixel (x, y) of `image` at dw × dh as a plain four-tap bilinear sum on premultiplied values,
// sampled at pixel centres, weights in 1/256.
uint32_t bilinearReference(const Image& image, int dw, int dh, int x, int y) {
    struct Tap {
        int i0, i1, w1;
    };
    // Maps the centre of target pixel i to the source and returns the two neighbours and the
    // weight of the second. Going from 2 to 4 pixels, i = 1 gives s = 0.25, so pixels 0 and 1 with
    // w1 = 64; i = 3 gives 1.25, held at 1, so pixel 1 alone with w1 = 0.
    auto tap = [](int i, int count, int size) {
        const float s = std::clamp(
            (static_cast<float>(i) + 0.5f) * static_cast<float>(size) / static_cast<float>(count) -
                0.5f,
            0.0f, static_cast<float>(size - 1));
        const int i0 = static_cast<int>(s);
        // i1 is held at the last pixel so that the lookup stays in the image. Rounding can make w1
        // a full 256, which is fine because the first weight is then 0.
        return Tap{i0, std::min(i0 + 1, size - 1), static_cast<int>(std::lround((s - i0) * 256))};
    };
    const Tap tx = tap(x, dw, image.width);
    const Tap ty = tap(y, dh, image.height);
    // Premultiplying comes before the sum, so the colour of a transparent pixel has no share in
    // its neighbours.
    auto premultipliedChannel = [&](int px, int py, int k) {
        const uint8_t* p = image.pixel(px, py);
        return k == 3 ? static_cast<uint32_t>(p[3]) : div255(p[2 - k] * p[3]);  // b g r a
    };
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // The four weights add up to 256 · 256 = 65536, so the largest sum is 255 · 65536, which
        // fits 32 bits.
        const uint32_t sum = premultipliedChannel(tx.i0, ty.i0, k) * (256 - tx.w1) * (256 - ty.w1) +
                             premultipliedChannel(tx.i1, ty.i0, k) * tx.w1 * (256 - ty.w1) +
                             premultipliedChannel(tx.i0, ty.i1, k) * (256 - tx.w1) * ty.w1 +
                             premultipliedChannel(tx.i1, ty.i1, k) * tx.w1 * ty.w1;
        // Rounds once, after both directions are summed; rounding after each direction could give
        // other values. An opaque area stays at exactly 255.
        out |= ((sum + 32768) >> 16) << (8 * k);
    }
    return out;
}

TEST(SoftwareRasterTest, ScaledPicturesEqualThePlainBilinearAndNearestSums) {
    struct Case {
        int sw, sh, dw, dh;
        bool opaque;
    };
    // Sizes grow, shrink, or do one in each direction, and include single rows, columns and
    // pixels, where both taps fall on the same source pixel.
    const Case cases[] = {
        {1, 1, 5, 3, false},       {1, 1, 4, 4, true},       {3, 1, 7, 2, false},
        {2, 2, 1, 1, true},        {5, 7, 13, 3, false},     {37, 11, 8, 29, false},
        {1, 9, 4, 9, false},       {9, 1, 9, 5, true},       {64, 36, 270, 152, true},
        {64, 36, 270, 152, false}, {101, 77, 33, 19, false}, {4, 4, 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " at " +
                     std::to_string(c.dw) + "x" + std::to_string(c.dh) +
                     (c.opaque ? " opaque" : ""));
        const Image image =
            randomPicture(c.sw, c.sh, static_cast<uint32_t>(c.sw * 31 + c.dh), c.opaque);
        const auto linear = engine::raster::prepare(image, {0, 0, c.sw, c.sh}, c.dw, c.dh, true);
        const auto nearest = engine::raster::prepare(image, {0, 0, c.sw, c.sh}, c.dw, c.dh, false);
        // The sizes must match before the loop, which indexes both pictures by the target's
        // dimensions.
        ASSERT_EQ(pixelCount(linear), static_cast<size_t>(c.dw) * c.dh);
        ASSERT_EQ(pixelCount(nearest), static_cast<size_t>(c.dw) * c.dh);
        int wrongLinear = 0;
        int wrongNearest = 0;
        for (int y = 0; y < c.dh; ++y) {
            for (int x = 0; x < c.dw; ++x) {
                const size_t i = static_cast<size_t>(y) * c.dw + x;
                wrongLinear += pixelAt(linear, i) != bilinearReference(image, c.dw, c.dh, x, y);
                // Nearest rounds the left edge of the pixel down, not its centre: from 5 to 13
                // columns, x = 12 gives 60 / 13 = 4. Shrinking 2 to 1 therefore takes source pixel
                // 0.
                const int sx = std::min(c.sw - 1, x * c.sw / c.dw);
                const int sy = std::min(c.sh - 1, y * c.sh / c.dh);
                wrongNearest +=
                    pixelAt(nearest, i) != reference(image.pixel(sx, sy), {255, 255, 255, 255}, 0);
            }
        }
        EXPECT_EQ(wrongLinear, 0);
        EXPECT_EQ(wrongNearest, 0);
        // An opaque picture is one opaque run a row at any size.
        EXPECT_EQ(linear.allOpaque, c.opaque);
        if (c.opaque) {
            // The runs of all rows lie in one list, so one run a row means as many runs as rows.
            ASSERT_EQ(linear.runs.size(), static_cast<size_t>(c.dh));
            EXPECT_EQ(linear.runs[0].length, c.dw);
            EXPECT_TRUE(linear.runs[0].opaque);
        }
    }
}

// Scaling a picture already prepared at its own size must lose nothing against starting from the
// image, for both kinds of scaling. Comparing through pixelAt() leaves the stored form of each
// result open.
TEST(SoftwareRasterTest, ScalingAPreparedPictureEqualsPreparingItsSourceAtThatSize) {
    Image oneColour = testPicture(30, 7, false);
    Image uniform(6, 6);
    for (size_t i = 0; i < uniform.rgba.size(); ++i) {
        uniform.rgba[i] = i % 4 == 3 ? 200 : 90;
    }
    struct Case {
        const char* name;
        const Image* image;
        PixelRect source;
        int width, height;
    };
    const Image opaque = randomPicture(20, 10, 7, true);
    const Image bordered = randomPicture(20, 10, 9, false);
    // The part of `bordered` has other pixels around it, and `own` holds none of them, so
    // preparing directly must not mix in neighbours from outside the source rectangle.
    const Case cases[] = {
        {"one colour up", &oneColour, {0, 0, 30, 7}, 61, 15},
        {"one colour down", &oneColour, {0, 0, 30, 7}, 11, 3},
        {"uniform", &uniform, {0, 0, 6, 6}, 250, 3},
        {"opaque", &opaque, {0, 0, 20, 10}, 33, 17},
        {"bordered, part of it", &bordered, {3, 2, 12, 7}, 25, 5},
        {"source past the edge", &bordered, {10, 5, 20, 10}, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool linear : {true, false}) {
            // The source past the edge, {10, 5, 20, 10} in a 20×10 image, is cut to {10, 5, 10,
            // 5}. The direct call gets it uncut and must still stretch just the part inside over
            // the full 9×9.
            const PixelRect inside = c.source.intersect({0, 0, c.image->width, c.image->height});
            const auto own = engine::raster::prepare(*c.image, inside, inside.w, inside.h, linear);
            const auto scaled = engine::raster::scale(own, c.width, c.height, linear);
            const auto direct =
                engine::raster::prepare(*c.image, c.source, c.width, c.height, linear);
            ASSERT_EQ(pixelCount(scaled), pixelCount(direct));
            int wrong = 0;
            for (size_t i = 0; i < pixelCount(direct); ++i) {
                wrong += pixelAt(scaled, i) != pixelAt(direct, i) ? 1 : 0;
            }
            EXPECT_EQ(wrong, 0);
            // Only the number of runs is compared here, not where they start or how long they are.
            EXPECT_EQ(scaled.runs.size(), direct.runs.size());
            EXPECT_EQ(scaled.allOpaque, direct.allOpaque);
        }
    }
}

TEST(SoftwareRasterTest, RunsSkipLongTransparentStretchesAndCopyLongOpaqueOnes) {
    // One row: 40 transparent, 3 half, 10 transparent, 3 half, 40 opaque, 3 half, 50 transparent, 2
    // half.
    std::vector<uint8_t> alpha;
    for (const auto& [count, value] : std::vector<std::pair<int, uint8_t>>{
             {40, 0}, {3, 128}, {10, 0}, {3, 128}, {40, 255}, {3, 128}, {50, 0}, {2, 128}}) {
        alpha.insert(alpha.end(), static_cast<size_t>(count), value);
    }
    Image image(static_cast<int>(alpha.size()), 1);
    for (size_t x = 0; x < alpha.size(); ++x) {
        image.rgba[4 * x] = 90;
        image.rgba[4 * x + 3] = alpha[x];
    }
    const auto picture =
        engine::raster::prepare(image, {0, 0, image.width, 1}, image.width, 1, true);
    struct Run {
        int start;
        int length;
        bool opaque;
    };
    // The gap of 10 transparent pixels is bridged, giving a run of 3 + 10 + 3 = 16 from column 40,
    // while the stretches of 40 and 50 are left out. The 40 opaque pixels from column 56 form
    // their own run, which splits the half-transparent ones around them. The last run starts at 99
    // + 50 = 149.
    const Run want[] = {{40, 16, false}, {56, 40, true}, {96, 3, false}, {149, 2, false}};
    // Must hold before the loop, which indexes picture.runs by the length of `want`.
    ASSERT_EQ(picture.runs.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(picture.runs[i].start, want[i].start);
        EXPECT_EQ(picture.runs[i].length, want[i].length);
        EXPECT_EQ(picture.runs[i].opaque, want[i].opaque);
    }
    EXPECT_FALSE(picture.allOpaque);
}

}  // namespace
