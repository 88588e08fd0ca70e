#pragma once

#include <string>
#include <vector>

#include "review/MemoryModel.h"
#include "review/ReviewEvent.h"

namespace zintra::review {

struct ItemState {
    std::string item;
    CardState state;
};

// A card's state is the replay of every known review of it, in time order (ties by id). An id
// names one event: copies of it, from another device or a second sync, count once.
std::vector<ItemState> replayCards(const std::vector<ReviewEvent>& events,
                                   const MemoryModel& model = MemoryModel());

struct DueCard {
    std::string item;
    double retrievability = 0;
    int64_t due = 0;
};

// Up to `limit` cards due at `now`, the likeliest to be forgotten first (ties: due earlier,
// then by item).
std::vector<DueCard> chooseDueCards(const std::vector<ItemState>& cards, int64_t now, size_t limit,
                                    const MemoryModel& model = MemoryModel());

// The recall expected at `now` of a card, from the whole days since its last review.
double recallAt(const CardState& card, int64_t now, const MemoryModel& model = MemoryModel());

}  // namespace zintra::review
