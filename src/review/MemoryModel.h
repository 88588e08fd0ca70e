#pragma once

#include <array>
#include <cstdint>

namespace zintra::review {

// How well an exercise was recalled at a review.
enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// The model's weights and goals. The defaults are the published long-term weights, a desired
// retention of 0.9 and intervals of at most 100 years.
struct MemoryParameters {
    std::array<double, 21> w{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                             0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                             1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    double desiredRetention = 0.9;
    int maximumIntervalDays = 36500;
};

// What is known of one exercise after its reviews. Times are seconds since the Unix epoch, UTC.
struct CardState {
    double difficulty = 0;
    double stability = 0;
    int reps = 0;
    int lapses = 0;
    int64_t lastReview = 0;
    int64_t due = 0;
    int scheduledDays = 0;
};

// The memory model: how likely an exercise is still remembered, and when it should come back.
class MemoryModel {
public:
    explicit MemoryModel(const MemoryParameters& parameters = {});

    // The chance of recall after `elapsedDays` days for a memory of `stability` days.
    double retrievability(double elapsedDays, double stability) const;
    // Days until the next review for a memory of `stability` days.
    int intervalDays(double stability) const;
    // The state after a review at `time`; `previous` is null for the first review.
    CardState review(const CardState* previous, Rating rating, int64_t time) const;
    // Whole days between the UTC calendar dates of two times.
    static int64_t daysBetween(int64_t from, int64_t to);

private:
    double initialStability(Rating rating) const;
    double initialDifficulty(Rating rating) const;
    std::array<double, 4> stabilitiesAfter(double difficulty, double stability,
                                           double recall) const;
    double difficultyAfter(double difficulty, Rating rating) const;

    MemoryParameters parameters_;
    double decay_;
    double factor_;
    double intervalScale_;
    double expW8_;
    double easyStartDifficulty_;
};

}  // namespace zintra::review
