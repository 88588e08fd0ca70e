#pragma once

#include <string>
#include <vector>

#include "training/ExerciseRecords.h"
#include "training/ZintraDragLayer.h"
#include "ui/ZintraButton.h"

// The card of a `Listening` record: speaker buttons play short phrases as often as the learner
// likes. In button mode the phrase texts stand under their speakers and "Далее" ends the card;
// otherwise the right words, mixed with wrong ones, are tapped into slots that take any right
// word (each into the first empty slot), and the card ends when every right word is placed.
// A wrong tile marks the card and flashes red only for the active slot. Main thread.
class ZintraListening : public ZintraDragLayer {
public:
    static constexpr int kPhraseSoundTag = 2;
    static constexpr int kNextTag = 5;
    static constexpr int kButtonModeTarget = 1000;

    static engine::RefPtr<ZintraListening> create(const Listening& record);

    const std::vector<engine::RefPtr<ZintraSpriteDrag>>& getSetTiles() const { return setTiles; }
    int getAnsweredCount() const { return answeredCount; }
    int getTarget() const { return target; }
    ZintraButton* getNextButton() const { return nextButton.get(); }

protected:
    ZintraListening() = default;
    bool initWithListening(const Listening& listening);

    // A new set of tiles: one per right word with its slot, one per wrong word, shuffled.
    void addbuttons();
    engine::RefPtr<ZintraSpriteDrag> addButton(const Phrases& phrases);
    void addAnswer(const std::string& word);
    void touchBackEvent(engine::Button* sender) override;
    void touchended() override;

private:
    Listening record;
    std::vector<engine::RefPtr<ZintraSpriteDrag>> setTiles;
    int answeredCount = 0;
    int target = 0;
    engine::RefPtr<ZintraButton> nextButton;
};
