/*
 * Rebuilds what is known of each item from a log of reviews, then picks the cards to show next.
 * The log is grouped by item, each group is put in replay order, and the memory model is run over
 * it one review at a time, each result being the input of the next. The choice of due cards works
 * on those finished states and changes nothing in them. Both results come out in a fixed order,
 * whatever the order of the input.
 */
#include "review/CardReplay.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace zintra::review {

// The map's keys are views into the strings of `events`, and the groups hold indices, so no event
// is copied; `events` must stay unchanged until the function returns.
std::vector<ItemState> replayCards(const std::vector<ReviewEvent>& events,
                                   const MemoryModel& model) {
    // Events are grouped by item first: a log holds many items of a few hundred reviews each,
    // so sorting each group is far cheaper than sorting the whole log.
    std::unordered_map<std::string_view, std::vector<uint32_t>> byItem;
    byItem.reserve(events.size() / 16 + 1);
    for (uint32_t i = 0; i < events.size(); ++i)
        byItem[events[i].item].push_back(i);

    std::vector<ItemState> cards;
    cards.reserve(byItem.size());
    for (auto& [item, indices] : byItem) {
        std::sort(indices.begin(), indices.end(),
                  [&](uint32_t a, uint32_t b) { return replaysBefore(events[a], events[b]); });
        ItemState card{std::string(item), {}};
        const ReviewEvent* last = nullptr;
        for (uint32_t i : indices) {
            const ReviewEvent& event = events[i];
            // Copies with the same time and id sort next to each other, so a look at the last
            // replayed event finds them. Replaying one twice would raise `reps` and change the
            // stability.
            if (last && last->id == event.id)
                continue;
            // The state is passed in and overwritten by the result; this works because `review`
            // builds its answer in a separate object. Null marks the first review.
            card.state = model.review(last ? &card.state : nullptr, event.rating, event.time);
            last = &event;
        }
        cards.push_back(std::move(card));
    }
    // A hash map has no order to rely on, so the sort by item makes the result repeatable.
    std::sort(cards.begin(), cards.end(),
              [](const ItemState& a, const ItemState& b) { return a.item < b.item; });
    return cards;
}

// A `now` before the last review counts as 0 days, which gives a recall of 1.
double recallAt(const CardState& card, int64_t now, const MemoryModel& model) {
    const auto days = std::max<int64_t>(0, MemoryModel::daysBetween(card.lastReview, now));
    return model.retrievability(double(days), card.stability);
}

std::vector<DueCard> chooseDueCards(const std::vector<ItemState>& cards, int64_t now, size_t limit,
                                    const MemoryModel& model) {
    // Recall falls as elapsed days grow against stability, so cards are ranked by that ratio and
    // only the chosen few have their recall computed.
    struct Candidate {
        double urgency;
        const ItemState* card;
    };
    std::vector<Candidate> due;
    due.reserve(cards.size());
    for (const ItemState& card : cards) {
        if (card.state.due > now)
            continue;
        const auto days =
            std::max<int64_t>(0, MemoryModel::daysBetween(card.state.lastReview, now));
        // Ten days against a stability of 5 give 2 and go before twenty days against 20, which
        // give 1. The pointer refers into `cards`, which outlives this list.
        due.push_back({double(days) / card.state.stability, &card});
    }
    const auto before = [](const Candidate& a, const Candidate& b) {
        if (a.urgency != b.urgency)
            return a.urgency > b.urgency;
        if (a.card->state.due != b.card->state.due)
            return a.card->state.due < b.card->state.due;
        return a.card->item < b.card->item;
    };
    const size_t count = std::min(limit, due.size());
    // Puts just the first `count` in order; the rest stay unsorted and are not read again.
    std::partial_sort(due.begin(), due.begin() + long(count), due.end(), before);
    std::vector<DueCard> chosen;
    chosen.reserve(count);
    for (size_t i = 0; i < count; ++i)
        chosen.push_back(
            {due[i].card->item, recallAt(due[i].card->state, now, model), due[i].card->state.due});
    return chosen;
}

}  // namespace zintra::review
