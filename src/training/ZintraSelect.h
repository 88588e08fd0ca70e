#pragma once

#include <string>
#include <vector>

#include "training/ExerciseRecords.h"
#include "training/ZintraDragLayer.h"

// The card of a `SelectText` record: a phrase with gaps that the learner fills one after
// another, each gap from its own shuffled set of word tiles (the first word of its list is the
// right one). Only the open gap takes tiles; when it is filled the rest of its set flips away
// and the next gap's set arrives. A wrong tile flashes red and marks the card; the card can
// still be finished, and the whole phrase is spoken at the end. Main thread.
//
// Only gaps that follow a piece of the phrase get a slot, and only those are counted: a record
// with more gap lists than pieces finishes once its shown gaps are filled.
class ZintraSelect : public ZintraDragLayer {
public:
    static engine::RefPtr<ZintraSelect> create(const SelectText& record);

    // The gaps still to fill, in order; the first is the open one.
    const std::vector<engine::RefPtr<ZintraAnswerSprite>>& getGapSlots() const { return gapSlots; }
    int getFilledCount() const { return filledCount; }
    int getGapCount() const { return gapCount; }
    const std::string& getCurrentWord() const { return currentWord; }

protected:
    ZintraSelect() = default;
    bool initWithSelect(const SelectText& select);

    void addAnswer(const std::string& word);
    // A tile of the open gap's set, in the bottom area.
    engine::RefPtr<ZintraSpriteDrag> addButton(const std::string& word);
    void touchended() override;

private:
    // The shuffled tiles of gap `gap` into the bottom area; arriving ones unflip.
    void showChoices(size_t gap, bool arriving);

    SelectText record;
    std::vector<engine::RefPtr<ZintraAnswerSprite>> gapSlots;
    std::string currentWord;
    int filledCount = 0;
    int gapCount = 0;
};
