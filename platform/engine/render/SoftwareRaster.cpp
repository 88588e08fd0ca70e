#include "engine/render/SoftwareRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::raster {

namespace {

// Opaque stretches shorter than this stay in the blended run around them, and blended runs
// with a transparent gap shorter than this between them are joined (blending a transparent
// pixel leaves the target as it was): a new run, with its mispredicted loop ends, costs more
// than blending a few more pixels four at a time.
constexpr int kMinOpaqueRun = 32;
constexpr int kMinTransparentGap = 32;

constexpr uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Divides by 255 with rounding to nearest and no division, exact for products of two bytes: 200 ·
// 128 = 25600 gives 25728 + 100 = 25828, and 25828 >> 8 = 100.
constexpr uint32_t div255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// Every channel of `p` times `f` / 255 (two channels per multiply).
inline uint32_t scale(uint32_t p, uint32_t f) {
    // Red and blue sit 16 bits apart, so each product plus its rounding 128 (at most 65025 + 128)
    // stays in its own 16-bit lane and cannot carry into the other. The steps are those of div255,
    // done in both lanes at once.
    uint32_t rb = (p & 0x00FF00FFu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down for the multiply. Their results end up in the high byte of
    // each lane, which is already their place in the pixel, so the last shift right is left out.
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Premultiplied `p` over `d`.
inline uint32_t over(uint32_t p, uint32_t d) {
    // The plain word addition needs no clamp: a channel of `p` is at most its alpha a, and the
    // scaled target channel is at most 255 - a, so the sum stays within 255. A colour that is not
    // premultiplied would carry into the next channel.
    return p + scale(d, 255 - (p >> 24));
}

uint32_t premultiplied(const Color4B& c) {
    return pack(c.a, div255(c.r * c.a), div255(c.g * c.a), div255(c.b * c.a));
}

// The straight colour `rgb` (0x..RRGGBB) at alpha `a`, premultiplied.
inline uint32_t premultiplied(uint32_t rgb, uint32_t a) {
    return pack(a, div255(((rgb >> 16) & 0xFF) * a), div255(((rgb >> 8) & 0xFF) * a),
                div255((rgb & 0xFF) * a));
}

// A premultiplied pixel tinted: rgb by the tint's colour, all by its opacity.
inline uint32_t tinted(uint32_t p, const Color4B& tint) {
    const uint32_t a = div255((p >> 24) * tint.a);
    const uint32_t r = div255(div255(((p >> 16) & 0xFF) * tint.r) * tint.a);
    const uint32_t g = div255(div255(((p >> 8) & 0xFF) * tint.g) * tint.a);
    const uint32_t b = div255(div255((p & 0xFF) * tint.b) * tint.a);
    return pack(a, r, g, b);
}

#if defined(__SSE2__)
// div255 of eight 16-bit products of two bytes: ((x + 128) · 257) >> 16 is the same value.
inline __m128i div255x8(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// div255(d · f) for the low (`high` false) or high eight bytes of `d` and `f`, in 16-bit lanes.
inline __m128i scaleHalf(__m128i d, __m128i f, bool high) {
    const __m128i zero = _mm_setzero_si128();
    return high ? div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(f, zero)))
                : div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(f, zero)));
}

// Four pixels of `d` scaled by the bytes of `f`: div255(d · f) in every byte.
inline __m128i scale4(__m128i d, __m128i f) {
    return _mm_packus_epi16(scaleHalf(d, f, false), scaleHalf(d, f, true));
}
#endif

// Premultiplied `src` over `dst`, four pixels at a time where the processor allows.
void blendRow(uint32_t* dst, const uint32_t* src, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // Each pixel's 255 − alpha in its four bytes.
        __m128i a = _mm_srli_epi32(s, 24);
        a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
        a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const __m128i inverse = _mm_xor_si128(a, _mm_set1_epi32(-1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(scale4(d, inverse), s));
    }
#endif
    for (; i < count; ++i) {
        dst[i] = over(src[i], dst[i]);
    }
}

// The colour `rgb` (0xFFRRGGBB) at the alpha of each `coverage` byte over `dst`: the same
// pixels as blending the premultiplied picture, from a quarter of the memory.
void blendCoverage(uint32_t* dst, const uint8_t* coverage, int count, uint32_t rgb) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(rgb | 0xFF000000u));
    const __m128i ones = _mm_set1_epi32(-1);
    for (; i + 4 <= count; i += 4) {
        uint32_t four;
        std::memcpy(&four, coverage + i, 4);
        // Each coverage byte in the four bytes of its pixel.
        __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i inverse = _mm_xor_si128(a, ones);
        // div255(c · a) + div255(d · (255 − a)) per byte, the sum at most 255.
        const __m128i lo = _mm_add_epi16(scaleHalf(colour, a, false), scaleHalf(d, inverse, false));
        const __m128i hi = _mm_add_epi16(scaleHalf(colour, a, true), scaleHalf(d, inverse, true));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i) {
        dst[i] = over(premultiplied(rgb, coverage[i]), dst[i]);
    }
}

// One premultiplied colour over a row (a panel's tint, the dimming behind a popup): four
// pixels at a time where the processor allows, else a byte at a time in 16-bit arithmetic,
// which the compiler turns into wide multiplies; both give the pixels of `over`.
void blendConstant(uint32_t* row, int count, uint32_t p) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(p));
    const __m128i inverse = _mm_set1_epi8(static_cast<char>(255 - (p >> 24)));
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_add_epi8(scale4(d, inverse), colour));
    }
#endif
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    uint8_t channel[4];
    std::memcpy(channel, &p, 4);
    const auto kept = static_cast<uint16_t>(255 - (p >> 24));
    for (; i < count; ++i) {
        for (int k = 0; k < 4; ++k) {
            const auto x = static_cast<uint16_t>(bytes[4 * i + k] * kept + 128);
            bytes[4 * i + k] = static_cast<uint8_t>(channel[k] + ((x + (x >> 8)) >> 8));
        }
    }
}

void blendRowTinted(uint32_t* dst, const uint32_t* src, int count, const Color4B& tint) {
    // With a white tint only the opacity matters, and scale gives the same result as tinted with
    // fewer multiplies.
    const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = white ? scale(src[i], tint.a) : tinted(src[i], tint);
        dst[i] = over(p, dst[i]);
    }
}

void blendCoverageTinted(uint32_t* dst, const uint8_t* coverage, int count, uint32_t rgb,
                         const Color4B& tint) {
    constexpr int kChunk = 64;
    uint32_t pixels[kChunk];
    for (int i = 0; i < count; i += kChunk) {
        const int n = std::min(kChunk, count - i);
        for (int k = 0; k < n; ++k) {
            pixels[k] = premultiplied(rgb, coverage[i + k]);
        }
        blendRowTinted(dst + i, pixels, n, tint);
    }
}

// The premultiplied pixels of `source` in `image`, row by row, and whether every visible one
// has the same straight colour (text, a one-colour shape).
struct Region {
    std::vector<uint32_t> pixels;
    bool opaque = true;
    bool oneColour = true;
    uint32_t colour = 0;  // 0xFFRRGGBB, when oneColour and any pixel is visible
};

// Sizes `pixels` to `count` for a writer that sets every element: storage of the same size is
// kept as it is, neither reallocated nor cleared.
void sizeForOverwrite(std::vector<uint32_t>& pixels, size_t count) {
    if (pixels.size() != count) {
        pixels.resize(count);
    }
}

Region premultipliedRegion(const Image& image, const PixelRect& source,
                           std::vector<uint32_t> storage) {
    Region region;
    region.pixels = std::move(storage);
    sizeForOverwrite(region.pixels, static_cast<size_t>(source.w) * source.h);
    bool seen = false;
    for (int y = 0; y < source.h; ++y) {
        const uint8_t* in =
            image.rgba.data() + (static_cast<size_t>(source.y + y) * image.width + source.x) * 4;
        uint32_t* row = region.pixels.data() + static_cast<size_t>(y) * source.w;
        for (int x = 0; x < source.w; ++x, in += 4) {
            const uint32_t a = in[3];
            region.opaque = region.opaque && a == 255;
            if (a == 0) {
                row[x] = 0;
                continue;
            }
            const uint32_t rgb = pack(255, in[0], in[1], in[2]);
            region.oneColour = region.oneColour && (!seen || rgb == region.colour);
            region.colour = rgb;
            seen = true;
            row[x] = premultiplied(rgb, a);
        }
    }
    return region;
}

// Source coordinate sampled for target pixel `i` of `count` over `size` source pixels.
float sampleAt(int i, int count, int size) {
    // Maps pixel centres to pixel centres. For 4 target pixels over 2 source pixels the results
    // are -0.25, 0.25, 0.75 and 1.25, so the ends can fall outside the source and taps clamps
    // them.
    return (static_cast<float>(i) + 0.5f) * static_cast<float>(size) / static_cast<float>(count) -
           0.5f;
}

// Source pixel `i0` and its neighbour `i1` of target pixel i, and the weight of `i1` in 1/256.
struct Tap {
    int i0, i1;
    uint32_t w1;
};

std::vector<Tap> taps(int count, int size) {
    std::vector<Tap> t(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float s = std::clamp(sampleAt(i, count, size), 0.0f, static_cast<float>(size - 1));
        const int i0 = static_cast<int>(s);
        const int i1 = std::min(i0 + 1, size - 1);
        t[static_cast<size_t>(i)] = {i0, i1, static_cast<uint32_t>(std::lround((s - i0) * 256))};
    }
    return t;
}

// One source row filtered across: for each target pixel, the four channels (in the bytes'
// order) of p[i0]·(256 − w1) + p[i1]·w1, exact in 16 bits (at most 255·256).
void filterRow(const uint32_t* src, const std::vector<Tap>& xs, uint16_t* out) {
    for (const Tap& t : xs) {
        const uint32_t p = src[t.i0];
        const uint32_t q = src[t.i1];
        const uint32_t w0 = 256 - t.w1;
        const uint32_t rb = (p & 0x00FF00FFu) * w0 + (q & 0x00FF00FFu) * t.w1;
        const uint32_t ag = ((p >> 8) & 0x00FF00FFu) * w0 + ((q >> 8) & 0x00FF00FFu) * t.w1;
        out[0] = static_cast<uint16_t>(rb);
        out[1] = static_cast<uint16_t>(ag);
        out[2] = static_cast<uint16_t>(rb >> 16);
        out[3] = static_cast<uint16_t>(ag >> 16);
        out += 4;
    }
}

#if defined(__SSE2__)
// The full 32-bit products h·w of the low or high four 16-bit lanes.
inline __m128i products(__m128i h, __m128i w, bool high) {
    const __m128i lo = _mm_mullo_epi16(h, w);
    const __m128i hi = _mm_mulhi_epu16(h, w);
    return high ? _mm_unpackhi_epi16(lo, hi) : _mm_unpacklo_epi16(lo, hi);
}

// Eight channels of (h0·w0 + h1·w1 + 32768) >> 16, as 16-bit lanes.
inline __m128i mixFiltered(const uint16_t* h0, const uint16_t* h1, __m128i w0, __m128i w1) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1));
    const __m128i round = _mm_set1_epi32(32768);
    auto half = [&](bool high) {
        return _mm_srli_epi32(
            _mm_add_epi32(_mm_add_epi32(products(a, w0, high), products(b, w1, high)), round), 16);
    };
    return _mm_packs_epi32(half(false), half(true));
}
#endif

// Two filtered rows mixed down into target pixels: (h0·(256 − w1) + h1·w1 + 32768) >> 16 per
// channel, which is the four-tap bilinear sum of the two rows' pixels.
void mixRows(const uint16_t* h0, const uint16_t* h1, uint32_t w1, uint32_t* out, int count) {
    const uint32_t w0 = 256 - w1;
    int x = 0;
#if defined(__SSE2__)
    const __m128i v0 = _mm_set1_epi16(static_cast<int16_t>(w0));
    const __m128i v1 = _mm_set1_epi16(static_cast<int16_t>(w1));
    for (; x + 4 <= count; x += 4) {
        const size_t i = 4 * static_cast<size_t>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(mixFiltered(h0 + i, h1 + i, v0, v1),
                                          mixFiltered(h0 + i + 8, h1 + i + 8, v0, v1)));
    }
#endif
    for (; x < count; ++x) {
        uint32_t p = 0;
        for (size_t k = 0; k < 4; ++k) {
            const size_t i = 4 * static_cast<size_t>(x) + k;
            p |= ((h0[i] * w0 + h1[i] * w1 + 32768) >> 16) << (8 * k);
        }
        out[x] = p;
    }
}

// `src` (sw × sh premultiplied pixels) at dw × dh: by nearest pixel, or bilinear, on
// premultiplied values with weights in 1/256, in two passes: each source row needed is
// filtered across once, into 16 bits a channel without rounding, and two such rows are mixed
// into each target row. The sum is the same as four taps weighed at once.
void resample(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, bool linear,
              std::vector<uint32_t>& out) {
    sizeForOverwrite(out, static_cast<size_t>(dw) * dh);
    if (!linear) {
        std::vector<int> columns(static_cast<size_t>(dw));
        for (int x = 0; x < dw; ++x) {
            columns[static_cast<size_t>(x)] =
                std::min(sw - 1, static_cast<int>(static_cast<int64_t>(x) * sw / dw));
        }
        for (int y = 0; y < dh; ++y) {
            const int sy = std::min(sh - 1, static_cast<int>(static_cast<int64_t>(y) * sh / dh));
            const uint32_t* in = src.data() + static_cast<size_t>(sy) * sw;
            uint32_t* row = out.data() + static_cast<size_t>(y) * dw;
            for (int x = 0; x < dw; ++x) {
                row[x] = in[columns[static_cast<size_t>(x)]];
            }
        }
        return;
    }
    const std::vector<Tap> xs = taps(dw, sw);
    const std::vector<Tap> ys = taps(dh, sh);
    // The two source rows last filtered, and which rows they are.
    std::vector<uint16_t> filtered[2];
    int held[2] = {-1, -1};
    for (std::vector<uint16_t>& f : filtered) {
        f.resize(4 * static_cast<size_t>(dw));
    }
    auto rowFiltered = [&](int sy, int keep) -> const uint16_t* {
        for (int k = 0; k < 2; ++k) {
            if (held[k] == sy) {
                return filtered[k].data();
            }
        }
        const int slot = held[0] == keep ? 1 : 0;
        filterRow(src.data() + static_cast<size_t>(sy) * sw, xs, filtered[slot].data());
        held[slot] = sy;
        return filtered[slot].data();
    };
    for (int y = 0; y < dh; ++y) {
        const Tap& t = ys[static_cast<size_t>(y)];
        const uint16_t* h0 = rowFiltered(t.i0, t.i1);
        const uint16_t* h1 = rowFiltered(t.i1, t.i0);
        mixRows(h0, h1, t.w1, out.data() + static_cast<size_t>(y) * dw, dw);
    }
}

// Adds a run to be blended, joined to the blended run before it in the row when only a short
// transparent gap lies between (text is made of short strokes with short gaps).
void addBlendedRun(PreparedPicture& picture, int rowStart, int start, int length) {
    if (static_cast<int>(picture.runs.size()) > rowStart) {
        PreparedPicture::Run& last = picture.runs.back();
        if (!last.opaque && start - (last.start + last.length) < kMinTransparentGap) {
            last.length = start + length - last.start;
            return;
        }
    }
    picture.runs.push_back({start, length, false});
}

// The runs of one row from its alpha values; false when any pixel is not opaque.
bool findRowRuns(PreparedPicture& picture, const uint8_t* alpha) {
    const int rowStart = static_cast<int>(picture.runs.size());
    const int width = picture.width;
    bool opaque = true;
    int x = 0;
    while (x < width) {
        if (alpha[x] == 0) {
            opaque = false;
            ++x;
            continue;
        }
        // A segment of visible pixels, split where a long enough opaque stretch starts.
        int blendStart = x;
        while (x < width && alpha[x] != 0) {
            if (alpha[x] == 255) {
                int end = x;
                while (end < width && alpha[end] == 255) {
                    ++end;
                }
                if (end - x >= kMinOpaqueRun) {
                    if (x > blendStart) {
                        addBlendedRun(picture, rowStart, blendStart, x - blendStart);
                    }
                    picture.runs.push_back({x, end - x, true});
                    blendStart = end;
                }
                x = end;
                continue;
            }
            opaque = false;
            ++x;
        }
        if (x > blendStart) {
            addBlendedRun(picture, rowStart, blendStart, x - blendStart);
        }
    }
    return opaque;
}

// `opaque`: the picture is known to be opaque throughout (made from opaque pixels), so every
// row is one opaque run without looking (a video picture, a photo).
void findRuns(PreparedPicture& picture, bool opaque) {
    picture.rowRuns.assign(static_cast<size_t>(picture.height) + 1, 0);
    picture.allOpaque = true;
    if (opaque) {
        picture.runs.assign(static_cast<size_t>(picture.height), {0, picture.width, true});
        for (int y = 0; y <= picture.height; ++y) {
            picture.rowRuns[static_cast<size_t>(y)] = y;
        }
        return;
    }
    std::vector<uint8_t> alpha(picture.coverage.empty() ? static_cast<size_t>(picture.width) : 0);
    for (int y = 0; y < picture.height; ++y) {
        picture.rowRuns[static_cast<size_t>(y)] = static_cast<int>(picture.runs.size());
        const size_t offset = static_cast<size_t>(y) * picture.width;
        const uint8_t* rowAlpha = picture.coverage.data() + offset;
        if (picture.coverage.empty()) {
            for (int x = 0; x < picture.width; ++x) {
                alpha[static_cast<size_t>(x)] =
                    static_cast<uint8_t>(picture.pixels[offset + static_cast<size_t>(x)] >> 24);
            }
            rowAlpha = alpha.data();
        }
        picture.allOpaque = findRowRuns(picture, rowAlpha) && picture.allOpaque;
    }
    picture.rowRuns[static_cast<size_t>(picture.height)] = static_cast<int>(picture.runs.size());
}

}  // namespace

// Rectangles that do not meet give a width or height of 0, never a negative one.
PixelRect PixelRect::intersect(const PixelRect& o) const {
    const int x0 = std::max(x, o.x);
    const int y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w);
    const int y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect PixelRect::unite(const PixelRect& o) const {
    // Empty rectangles are sorted out first because their position would otherwise still stretch
    // the union.
    if (o.isEmpty()) {
        return *this;
    }
    if (isEmpty()) {
        return o;
    }
    const int x0 = std::min(x, o.x);
    const int y0 = std::min(y, o.y);
    return {x0, y0, std::max(x + w, o.x + o.w) - x0, std::max(y + h, o.y + o.h) - y0};
}

PreparedPicture prepare(const Image& image, const PixelRect& source, int width, int height,
                        bool linear, PreparedPicture recycled) {
    const PixelRect inside = source.intersect({0, 0, image.width, image.height});
    if (inside.isEmpty() || width <= 0 || height <= 0) {
        return {};
    }
    const bool scaled = width != inside.w || height != inside.h;
    PreparedPicture picture;
    picture.width = inside.w;
    picture.height = inside.h;
    Region region = premultipliedRegion(
        image, inside, scaled ? std::vector<uint32_t>{} : std::move(recycled.pixels));
    std::vector<uint32_t>& pixels = region.pixels;
    picture.uniform =
        std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels[0]; });
    if (region.oneColour) {
        picture.color = region.colour;
        picture.coverage.reserve(pixels.size());
        for (const uint32_t p : pixels) {
            picture.coverage.push_back(static_cast<uint8_t>(p >> 24));
        }
    } else {
        picture.pixels = std::move(pixels);
    }
    findRuns(picture, region.opaque);
    if (!scaled) {
        return picture;
    }
    return scale(picture, width, height, linear, std::move(recycled));
}

PreparedPicture scale(const PreparedPicture& picture, int width, int height, bool linear,
                      PreparedPicture recycled) {
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) {
        return {};
    }
    PreparedPicture scaled;
    scaled.width = width;
    scaled.height = height;
    const size_t count = static_cast<size_t>(width) * height;
    const bool covered = !picture.coverage.empty();
    if (picture.uniform) {
        // One colour (the stretched middle of a panel) scales to itself at any size: no
        // filtering, which matters when a size changes every frame.
        scaled.uniform = true;
        scaled.color = picture.color;
        if (covered) {
            scaled.coverage.assign(count, picture.coverage[0]);
        } else {
            scaled.pixels.assign(count, picture.pixels[0]);
        }
    } else {
        // A one-colour picture is filtered from its colour at each pixel's coverage.
        std::vector<uint32_t> expanded(covered ? picture.coverage.size() : 0);
        for (size_t i = 0; i < expanded.size(); ++i) {
            expanded[i] = premultiplied(picture.color, picture.coverage[i]);
        }
        scaled.pixels = std::move(recycled.pixels);
        resample(covered ? expanded : picture.pixels, picture.width, picture.height, width, height,
                 linear, scaled.pixels);
    }
    findRuns(scaled, picture.allOpaque);
    return scaled;
}

void blit(const Surface& target, const PreparedPicture& picture, int x, int y,
          const PixelRect& clip, const Color4B& tint) {
    if (tint.a == 0) {
        return;
    }
    const PixelRect area = PixelRect{x, y, picture.width, picture.height}.intersect(clip).intersect(
        {0, 0, target.width, target.height});
    if (area.isEmpty()) {
        return;
    }
    const bool identity = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    if (picture.uniform) {
        // Every pixel the same (a stretched pixel dimming the screen): one tinted colour over
        // the area, the same pixels as blending each.
        if (picture.runs.empty()) {
            return;  // transparent
        }
        const bool covered = !picture.coverage.empty();
        const uint32_t p =
            covered ? premultiplied(picture.color, picture.coverage[0]) : picture.pixels[0];
        const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
        const uint32_t shown = identity ? p : white ? scale(p, tint.a) : tinted(p, tint);
        for (int row = area.y; row < area.y + area.h; ++row) {
            uint32_t* dst = target.row(row) + area.x;
            if (shown >> 24 == 255) {
                std::fill_n(dst, area.w, shown);
            } else {
                blendConstant(dst, area.w, shown);
            }
        }
        return;
    }
    const int left = area.x - x;
    const int right = left + area.w;
    const bool covered = !picture.coverage.empty();
    for (int row = area.y; row < area.y + area.h; ++row) {
        const int py = row - y;
        const size_t offset = static_cast<size_t>(py) * picture.width;
        uint32_t* dst = target.row(row) + x;
        const int end = picture.rowRuns[static_cast<size_t>(py) + 1];
        for (int k = picture.rowRuns[static_cast<size_t>(py)]; k < end; ++k) {
            const PreparedPicture::Run& run = picture.runs[static_cast<size_t>(k)];
            const int s = std::max(run.start, left);
            const int e = std::min(run.start + run.length, right);
            if (s >= e) {
                continue;
            }
            const size_t from = offset + static_cast<size_t>(s);
            if (covered) {
                const uint8_t* src = picture.coverage.data() + from;
                if (!identity) {
                    blendCoverageTinted(dst + s, src, e - s, picture.color, tint);
                } else if (run.opaque) {
                    std::fill_n(dst + s, e - s, picture.color);
                } else {
                    blendCoverage(dst + s, src, e - s, picture.color);
                }
                continue;
            }
            const uint32_t* src = picture.pixels.data() + from;
            if (!identity) {
                blendRowTinted(dst + s, src, e - s, tint);
            } else if (run.opaque) {
                std::memcpy(dst + s, src, static_cast<size_t>(e - s) * 4);
            } else {
                blendRow(dst + s, src, e - s);
            }
        }
    }
}

void fill(const Surface& target, const PixelRect& rect, const Color4B& color) {
    const PixelRect area = rect.intersect({0, 0, target.width, target.height});
    if (area.isEmpty() || color.a == 0) {
        return;
    }
    const uint32_t p = premultiplied(color);
    for (int row = area.y; row < area.y + area.h; ++row) {
        uint32_t* dst = target.row(row) + area.x;
        // An opaque colour replaces the target outright, so blending would only cost time for the
        // same pixels.
        if (color.a == 255) {
            std::fill_n(dst, area.w, p);
        } else {
            blendConstant(dst, area.w, p);
        }
    }
}

void fillGradient(const Surface& target, const PixelRect& area, const PixelRect& clip,
                  const Color4B corners[4]) {
    const PixelRect drawn = area.intersect(clip).intersect({0, 0, target.width, target.height});
    if (drawn.isEmpty()) {
        return;
    }
    const Color4B& bl = corners[0];
    const Color4B& br = corners[1];
    const Color4B& tr = corners[2];
    const Color4B& tl = corners[3];
    auto lerp = [](const Color4B& a, const Color4B& b, float t) {
        auto mix = [t](uint8_t p, uint8_t q) {
            return static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t;
        };
        return std::array<float, 4>{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
    };
    // Adding 0.5 before the cast rounds to nearest. The channels stay floats until here, so
    // rounding happens once, after both interpolations.
    auto toColor = [](const std::array<float, 4>& c) {
        auto byte = [](float v) {
            return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
        };
        return Color4B(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
    };
    // With equal colours along the top and along the bottom, each row is a single colour and goes
    // to fill. With equal colours down each side, all rows are alike and one line serves them all.
    const bool vertical = tl == tr && bl == br;
    const bool horizontal = tl == bl && tr == br;
    std::vector<uint32_t> line(static_cast<size_t>(drawn.w));
    bool lineOpaque = true;
    // Interpolates down both sides to `v`, then across between them. Colours are mixed with
    // straight alpha and premultiplied afterwards.
    auto makeLine = [&](float v) {
        const auto left = lerp(tl, bl, v);
        const auto right = lerp(tr, br, v);
        lineOpaque = true;
        for (int i = 0; i < drawn.w; ++i) {
            // Measured from the unclipped area, so clipping does not shift the colours: with
            // area.x = 10, a width of 100 and drawing from x = 60, the first u is 50.5 / 100 =
            // 0.505.
            const float u =
                (static_cast<float>(drawn.x + i - area.x) + 0.5f) / static_cast<float>(area.w);
            std::array<float, 4> c;
            for (int k = 0; k < 4; ++k) {
                c[static_cast<size_t>(k)] =
                    left[static_cast<size_t>(k)] +
                    (right[static_cast<size_t>(k)] - left[static_cast<size_t>(k)]) * u;
            }
            const Color4B color = toColor(c);
            lineOpaque = lineOpaque && color.a == 255;
            line[static_cast<size_t>(i)] = premultiplied(color);
        }
    };
    if (horizontal) {
        makeLine(0);
    }
    for (int row = drawn.y; row < drawn.y + drawn.h; ++row) {
        const float v = (static_cast<float>(row - area.y) + 0.5f) / static_cast<float>(area.h);
        if (vertical) {
            fill(target, {drawn.x, row, drawn.w, 1}, toColor(lerp(tl, bl, v)));
            continue;
        }
        if (!horizontal) {
            makeLine(v);
        }
        uint32_t* dst = target.row(row) + drawn.x;
        // lineOpaque belongs to the line built last; a single translucent pixel makes the whole
        // row blend.
        if (lineOpaque) {
            std::memcpy(dst, line.data(), line.size() * 4);
        } else {
            blendRow(dst, line.data(), drawn.w);
        }
    }
}

}  // namespace engine::raster
