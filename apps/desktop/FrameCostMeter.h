#pragma once

#include <cstddef>
#include <functional>

// The cost of drawing what is on screen now, in full, against the physical yardstick of one
// full-screen copy of the same pixels, both timed by the CPU time of the calling thread
// (other processes' load moves it far less than the clock on the wall): `draw` is called
// with the surface cleared before each timing, so that every pixel is drawn again; each side
// is the least of 5 medians of 9 timings. Main thread.
struct FrameCost {
    double frameMs = 0;
    double copyMs = 0;
};

class FrameCostMeter {
public:
    // `clearSurface` forgets the frame shown (outside the timing), `drawFrame` draws the scene,
    // `pixels` and `bytes` are the surface's memory.
    static FrameCost measure(const std::function<void()>& clearSurface,
                             const std::function<void()>& drawFrame, const void* pixels,
                             size_t bytes);
};
