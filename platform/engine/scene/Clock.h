#pragma once

#include <chrono>

namespace engine {

// The engine clock: monotonic seconds. The frame loop, timers, actions and touch timing all
// read the one clock the director holds, so a test that installs a ManualClock controls time.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary, fixed start. Never goes backwards.
    virtual double now() const = 0;
};

// Wall time from the steady clock; any thread.
class RealClock : public Clock {
public:
    RealClock();
    double now() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told to (tests). Main thread only.
class ManualClock : public Clock {
public:
    double now() const override { return now_; }
    // Negative amounts are ignored: the clock never goes backwards.
    void advance(double seconds) {
        if (seconds > 0) {
            now_ += seconds;
        }
    }

private:
    double now_ = 0;
};

}  // namespace engine
