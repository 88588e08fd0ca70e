#pragma once

#include <string>
#include <utility>
#include <vector>

#include "training/ExerciseRecords.h"
#include "training/ZintraDragLayer.h"
#include "ui/ZintraButton.h"

// The card of a matching item: each pair's left side (a text, a picture or a sound) stands in
// its own row beside an empty slot, and the right-hand texts lie shuffled as tiles below. The
// learner taps tiles into the active slot; tapping a picture or a speaker makes its row's slot
// the active one. Each match plays the pair's sound (not when the left sides are sounds); the
// last one ends the card. A tile the active slot refuses marks the card, flashes red and
// shakes. Main thread.
//
// Only pairs with both sides can be matched, and only they are counted: a pair without a
// right-hand text gets a row with its left side but neither slot nor tile, one without a left
// side a tile but no row.
//
// When no pair has a left side there is nothing to match: the right-hand texts stand shuffled
// as option buttons (the tile look, red while pressed) above a label of the first pair's (empty)
// left side. The learner goes through them: each press plays its pair's sound and turns the
// button green and unpressable; the last one ends the card, after its sound, without error.
class ZintraPhraseLink : public ZintraDragLayer {
public:
    static engine::RefPtr<ZintraPhraseLink> create(const std::vector<Phrases>& pairs, bool shuffle);

    int getRemaining() const { return remaining; }
    bool isSoundLeft() const { return soundLeft; }
    // The option buttons when no pair has a left side, in the order shown; empty otherwise.
    const std::vector<engine::RefPtr<ZintraButton>>& getOptionButtons() const {
        return optionButtons;
    }

protected:
    ZintraPhraseLink() = default;
    bool initWithPhrases(std::vector<Phrases> pairs, bool shuffle);
    void touchBackEvent(engine::Button* sender) override;
    void touchended() override;

private:
    void addRow(const Phrases& pair, size_t pairCount);
    // The card when no pair has a left side.
    void addOptions(std::vector<Phrases> pairs);
    void chooseOption(ZintraButton& button);
    ZintraAnswerSprite* slotOf(const engine::Button* leftSide) const;

    int remaining = 0;
    bool soundLeft = false;
    // The picture left sides and the slots of their rows (speakers know their own).
    std::vector<std::pair<const engine::Button*, ZintraAnswerSprite*>> leftSides;
    std::vector<engine::RefPtr<ZintraButton>> optionButtons;
    std::vector<std::string> optionVoices;  // the pair's sound of each option button
};
