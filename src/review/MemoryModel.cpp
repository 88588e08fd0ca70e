/*
 * Computes how a memory's stability and difficulty change with each review and turns the stability
 * into the date of the next one. A review first estimates the recall at that moment from the days
 * elapsed, then derives the new stability from it, then the interval. The constructor works out
 * the constants that depend on the parameters alone, and nothing changes them afterwards. The
 * model keeps no card state: the caller passes the previous state in and stores the one returned.
 */
#include "review/MemoryModel.h"

#include <algorithm>
#include <cmath>

namespace zintra::review {

namespace {

// The lower bound keeps stability above zero, since it is a divisor in `retrievability` and is
// raised to a negative power in `stabilitiesAfter`.
constexpr double kMinimumStability = 0.001;
constexpr double kMaximumStability = 36500;
constexpr int64_t kSecondsPerDay = 86400;

int index(Rating rating) {
    return static_cast<int>(rating) - 1;
}

}  // namespace

// `factor_` is set so that recall is exactly 0.9 when the elapsed days equal the stability.
// `intervalScale_` solves the same curve for the desired retention; at 0.9 it is 1, so the
// interval is the rounded stability. Each initializer uses members declared before it, so the
// order in the class matters. `easyStartDifficulty_` is not clamped: with the default weights it
// is about -4.77.
MemoryModel::MemoryModel(const MemoryParameters& parameters)
    : parameters_(parameters),
      decay_(-parameters.w[20]),
      factor_(std::pow(0.9, 1.0 / decay_) - 1.0),
      intervalScale_((std::pow(parameters.desiredRetention, 1.0 / decay_) - 1.0) / factor_),
      expW8_(std::exp(parameters.w[8])),
      easyStartDifficulty_(parameters.w[4] - std::exp(3.0 * parameters.w[5]) + 1.0) {}

double MemoryModel::retrievability(double elapsedDays, double stability) const {
    return std::pow(1.0 + factor_ * elapsedDays / stability, decay_);
}

int MemoryModel::intervalDays(double stability) const {
    const double days = std::floor(stability * intervalScale_ + 0.5);
    return static_cast<int>(std::clamp(days, 1.0, double(parameters_.maximumIntervalDays)));
}

// Counts date changes, not spans of 24 hours: from 23:59 to 00:01 is one day. Times before 1970
// are rounded down, so second -1 falls in day -1; plain division would put it in day 0.
int64_t MemoryModel::daysBetween(int64_t from, int64_t to) {
    auto day = [](int64_t t) {
        return t >= 0 ? t / kSecondsPerDay : -((-t - 1) / kSecondsPerDay) - 1;
    };
    return day(to) - day(from);
}

double MemoryModel::initialStability(Rating rating) const {
    return std::max(parameters_.w[index(rating)], 0.1);
}

// With the default weights Again starts at 6.4133, Good at about 2.12, and Easy falls below the
// range and is raised to 1.
double MemoryModel::initialDifficulty(Rating rating) const {
    const auto& w = parameters_.w;
    return std::clamp(w[4] - std::exp(w[5] * index(rating)) + 1.0, 1.0, 10.0);
}

std::array<double, 4> MemoryModel::stabilitiesAfter(double difficulty, double stability,
                                                    double recall) const {
    // The three remembered ratings share one growth and differ by a factor; the four are
    // computed together since every review orders all four intervals.
    const auto& w = parameters_.w;
    const double forgotten = w[11] * std::pow(difficulty, -w[12]) *
                             (std::pow(stability + 1.0, w[13]) - 1.0) *
                             std::exp(w[14] * (1.0 - recall));
    // At a recall of 1, as on a second review the same day, the growth is 0 and the three
    // remembered ratings keep the stability. Low recall raises the growth; high difficulty and
    // high stability reduce it.
    const double growth = expW8_ * (11.0 - difficulty) * std::pow(stability, -w[9]) *
                          (std::exp(w[10] * (1.0 - recall)) - 1.0);
    const auto grown = [&](double factor) {
        return std::clamp(stability * (1.0 + growth * factor), kMinimumStability,
                          kMaximumStability);
    };
    // In the order of `index`. The minimum with the old stability means that forgetting can't make
    // a memory more stable.
    return {std::min(stability, std::clamp(forgotten, kMinimumStability, kMaximumStability)),
            grown(w[15]), grown(1.0), grown(w[16])};
}

double MemoryModel::difficultyAfter(double difficulty, Rating rating) const {
    const auto& w = parameters_.w;
    // Good leaves the difficulty in place, Again and Hard raise it, Easy lowers it. The step
    // shrinks towards 10: with the default weights, Again moves 5 to about 8.35. The next line
    // then pulls the result slightly towards the Easy start.
    const double moved = difficulty - w[6] * (index(rating) + 1 - 3) * (10.0 - difficulty) / 9.0;
    return std::clamp(w[7] * easyStartDifficulty_ + (1.0 - w[7]) * moved, 1.0, 10.0);
}

CardState MemoryModel::review(const CardState* previous, Rating rating, int64_t time) const {
    constexpr Rating kRatings[] = {Rating::Again, Rating::Hard, Rating::Good, Rating::Easy};
    std::array<double, 4> stabilities{};
    CardState next;
    if (!previous) {
        for (Rating r : kRatings)
            stabilities[index(r)] = initialStability(r);
        next.difficulty = initialDifficulty(rating);
        // `lapses` stays 0 here: an Again on the first review is not counted as a lapse.
        next.reps = 1;
    } else {
        // A review dated before the previous one counts as the same day, so the elapsed time is
        // never negative.
        const double elapsed =
            double(std::max<int64_t>(0, daysBetween(previous->lastReview, time)));
        const double recall = retrievability(elapsed, previous->stability);
        stabilities = stabilitiesAfter(previous->difficulty, previous->stability, recall);
        next.difficulty = difficultyAfter(previous->difficulty, rating);
        next.reps = previous->reps + 1;
        next.lapses = previous->lapses + (rating == Rating::Again ? 1 : 0);
    }
    // The four ratings' intervals are kept in order, each at least a day beyond the one before.
    std::array<int, 4> intervals{};
    for (int i = 0; i < 4; ++i)
        intervals[i] = intervalDays(stabilities[i]);
    // The order of these steps matters, as each builds on the value just set. A first review with
    // the default weights gives 1, 1, 2 and 8 days, which become 1, 2, 3 and 8.
    intervals[0] = std::min(intervals[0], intervals[1]);
    intervals[1] = std::max(intervals[1], intervals[0] + 1);
    intervals[2] = std::max(intervals[2], intervals[1] + 1);
    intervals[3] = std::max(intervals[3], intervals[2] + 1);

    // The stability is stored as computed; the reordering above affects the interval alone.
    next.stability = stabilities[index(rating)];
    next.scheduledDays = intervals[index(rating)];
    next.lastReview = time;
    // Multiplied in 64 bits, since 36500 days are 3,153,600,000 seconds, too many for a 32-bit
    // int. The card falls due at the time of day of the review.
    next.due = time + int64_t(next.scheduledDays) * kSecondsPerDay;
    return next;
}

}  // namespace zintra::review
