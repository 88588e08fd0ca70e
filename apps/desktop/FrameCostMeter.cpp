/*
 * Times drawing a frame and copying its pixels with the same routine, so that the two numbers can
 * be compared. measure hands each piece of work to leastMedian, which reads the thread's CPU clock
 * around it.
 */
#include "FrameCostMeter.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kTimingsPerRound = 9;

// Only the difference of two readings on the same thread means anything.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The least median of `kRounds` rounds of `kTimingsPerRound` timings of `work`, each after
// `prepare` (not timed).
double leastMedian(const std::function<void()>& prepare, const std::function<void()>& work) {
    double least = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::array<double, kTimingsPerRound> timings{};
        for (double& timing : timings) {
            prepare();
            const double start = threadMilliseconds();
            work();
            timing = threadMilliseconds() - start;
        }
        // Nine timings put the median at index 4; nth_element places just that one, without a full
        // sort.
        std::nth_element(timings.begin(), timings.begin() + kTimingsPerRound / 2, timings.end());
        const double median = timings[kTimingsPerRound / 2];
        // The first round sets the start value; otherwise the initial 0 would always win.
        least = round == 0 ? median : std::min(least, median);
    }
    return least;
}

}  // namespace

FrameCost FrameCostMeter::measure(const std::function<void()>& clearSurface,
                                  const std::function<void()>& drawFrame, const void* pixels,
                                  size_t bytes) {
    FrameCost cost;
    cost.frameMs = leastMedian(clearSurface, drawFrame);
    // Filled with zeros here, so its memory is already touched before the first timed copy.
    std::vector<unsigned char> copy(bytes);
    cost.copyMs = leastMedian([] {},
                              [&] {
                                  std::memcpy(copy.data(), pixels, bytes);
                                  // Kept from being left out as a copy nobody reads.
                                  asm volatile("" : : "r"(copy.data()) : "memory");
                              });
    return cost;
}
