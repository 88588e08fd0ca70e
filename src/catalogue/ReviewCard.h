#pragma once

#include <cstddef>

#include "engine/scene/Node.h"
#include "ui/ZintraButton.h"

// The card above the themes that brings back what the learner is about to forget:
// "Повторение" with the number of exercises due and "Повторить", which opens the review screen;
// with none due, when the next review comes. Not made (null) for a learner who has never
// reviewed anything. Main thread; owned by the node tree.
class ReviewCard : public engine::Node {
public:
    // A card as wide as `width`, from the review log as it is now.
    static engine::RefPtr<ReviewCard> create(float width);

    size_t getDueCount() const { return due_; }
    ZintraButton* getButton() const { return button_.get(); }

private:
    ReviewCard() = default;
    bool initCard(float width, size_t due);

    size_t due_ = 0;
    engine::RefPtr<ZintraButton> button_;
};
