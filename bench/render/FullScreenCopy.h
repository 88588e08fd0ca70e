#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The physical yardstick of a frame: one full-screen copy of a cached frame, the phone's
// 1080 × 1920 pixels copied as they are, once an iteration.
inline void fullScreenCopies(benchmark::State& state) {
    constexpr size_t kPixels = size_t{1080} * 1920;
    std::vector<uint32_t> cached(kPixels);
    for (size_t i = 0; i < kPixels; ++i) {
        cached[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    }
    std::vector<uint32_t> surface(kPixels);
    for (auto _ : state) {
        std::memcpy(surface.data(), cached.data(), kPixels * 4);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}
