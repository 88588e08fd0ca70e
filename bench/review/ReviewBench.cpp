// Spaced review: a long review log replayed into card states, against parsing the same JSON
// lines with rapidjson alone; the day's due cards chosen out of many, against a partial sort of
// as many precomputed numbers.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "review/CardReplay.h"
#include "review/ReviewLines.h"
#include "review/UtcTime.h"

namespace {

using namespace zintra::review;

// With kEvents this gives 1,000,000 / 10,000 = 100 reviews for each item.
constexpr int kItems = 10000;
constexpr int kEvents = 1000000;
constexpr int64_t kStart = 1798545600;  // 2026-12-29T12:00:00Z

// A log of a learner who reviews each item about every few days, mostly Good.
const std::string& reviewLog() {
    // Built on the first call and kept for the process, so both replay benchmarks read the same
    // text. They fetch it before their timed loops, and the fixed seed keeps the input the same
    // from run to run.
    static const std::string text = [] {
        std::mt19937 random(20270104);
        std::string log;
        log.reserve(size_t(kEvents) * 80);
        for (int i = 0; i < kEvents; ++i) {
            ReviewEvent event;
            event.id = "ev-" + std::to_string(i);
            const int item = i % kItems;
            event.item = std::to_string(100 + item % 24) + "/" + std::to_string(item);
            // Each pass over the items is a round three days after the last, at a random second of
            // its day. Event 25,000 is item 5,000 in round 2, so it falls in the day that begins
            // six days after kStart.
            event.time = kStart + int64_t(i / kItems) * 3 * 86400 + int64_t(random() % 86400);
            event.rating = random() % 5 == 0 ? Rating::Again : Rating::Good;
            log += formatReviewEvent(event);
            log += '\n';
        }
        return log;
    }();
    return text;
}

void review_replay_1m_ours(benchmark::State& state) {
    const std::string& log = reviewLog();
    for (auto _ : state) {
        std::vector<ItemState> cards = replayCards(readReviewLines(log));
        // The number after the slash makes each item's name distinct, so a complete replay yields
        // one state per item.
        if (cards.size() != size_t(kItems))
            state.SkipWithError("wrong number of cards");
        benchmark::DoNotOptimize(cards.data());
    }
}

void review_replay_1m_baseline(benchmark::State& state) {
    const std::string& log = reviewLog();
    for (auto _ : state) {
        size_t parsed = 0;
        for (size_t at = 0; at < log.size();) {
            // The log ends each line, the last one too, with '\n', so the search always finds one.
            // After the last line `at` equals the log's size and the loop ends.
            const size_t end = log.find('\n', at);
            rapidjson::Document line;
            line.Parse(log.data() + at, end - at);
            parsed += line.IsObject() ? 1 : 0;
            at = end + 1;
        }
        if (parsed != size_t(kEvents))
            state.SkipWithError("wrong number of lines");
        benchmark::DoNotOptimize(parsed);
    }
}

// 10,000 cards whose reviews ended at different days, a third of them due.
const std::vector<ItemState>& tenThousandCards() {
    static const std::vector<ItemState> cards = [] {
        std::mt19937 random(20270105);
        std::vector<ReviewEvent> events;
        for (int i = 0; i < kItems; ++i) {
            const std::string item = "item-" + std::to_string(i);
            const int reviews = 1 + int(random() % 4);
            // Days 0 to 39 are drawn independently, so an item's reviews may come out of time
            // order or share a day, and some fall after kNow, which is day 30. Braced initialisers
            // are evaluated left to right, so the day is drawn before the rating.
            for (int r = 0; r < reviews; ++r)
                events.push_back({item + "-" + std::to_string(r), item,
                                  kStart + int64_t(random() % 40) * 86400,
                                  random() % 4 == 0 ? Rating::Again : Rating::Good});
        }
        return replayCards(events);
    }();
    return cards;
}

constexpr int64_t kNow = kStart + 30 * 86400;

void review_due_10k_ours(benchmark::State& state) {
    const auto& cards = tenThousandCards();
    for (auto _ : state) {
        auto due = chooseDueCards(cards, kNow, 20);
        benchmark::DoNotOptimize(due.data());
    }
}

void review_due_10k_baseline(benchmark::State& state) {
    std::vector<double> numbers;
    // The recall figures are computed before the timing, which leaves just the copy and the sort
    // to measure.
    for (const ItemState& card : tenThousandCards())
        numbers.push_back(recallAt(card.state, kNow));
    std::vector<double> work;
    for (auto _ : state) {
        // The sort reorders its input, so each iteration starts again from the unsorted numbers;
        // the assignment reuses the buffer after the first.
        work = numbers;
        std::partial_sort(work.begin(), work.begin() + 20, work.end());
        benchmark::DoNotOptimize(work.data());
    }
}

}  // namespace

BENCHMARK(review_replay_1m_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(review_replay_1m_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(review_due_10k_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(review_due_10k_baseline)->Unit(benchmark::kMicrosecond);
