/*
 * Holds colours as bytes or floats and converts between the two forms. Going to floats divides by
 * 255; going back scales, rounds and clamps through toByte, so a byte survives the round trip
 * unchanged. Defaults are opaque white.
 */
#pragma once

#include <cstdint>

namespace engine {

// Colours: bytes 0-255 (Color3B, Color4B) or floats 0-1 (Color4F).

struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

// Declared early because Color4B and Color4F each have a constructor taking the other.
struct Color4F;

struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color4B(const Color3B& c, uint8_t alpha) : r(c.r), g(c.g), b(c.b), a(alpha) {}
    // Rounds each channel to the nearest byte, clamped to 0-255.
    explicit Color4B(const Color4F& c);
    constexpr bool operator==(const Color4B& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr Color3B rgb() const { return {r, g, b}; }
};

struct Color4F {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    constexpr explicit Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    constexpr Color4F(const Color3B& c, float alpha)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(alpha) {}
    // Exact comparison without tolerance, so values that round to the same bytes can still differ
    // here.
    constexpr bool operator==(const Color4F& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
};

namespace colorDetail {
// Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping comes
// before the cast because converting an out-of-range float to uint8_t is undefined; 1.0 gives
// 255.5 and takes the 255 branch.
constexpr uint8_t toByte(float v) {
    const float scaled = v * 255.0f + 0.5f;
    return scaled <= 0 ? 0 : scaled >= 255 ? 255 : static_cast<uint8_t>(scaled);
}
}  // namespace colorDetail

// Defined down here because it reads the members of Color4F, which must be complete by then.
inline Color4B::Color4B(const Color4F& c)
    : r(colorDetail::toByte(c.r)),
      g(colorDetail::toByte(c.g)),
      b(colorDetail::toByte(c.b)),
      a(colorDetail::toByte(c.a)) {}

}  // namespace engine
