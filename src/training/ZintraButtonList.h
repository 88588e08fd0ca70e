#pragma once

#include <string>
#include <vector>

#include "training/ExerciseRecords.h"
#include "training/ZintraDragLayer.h"
#include "ui/ZintraButton.h"

// The card of a `Zintra` record. Assembly: the learner rebuilds the sentence from shuffled
// word tiles, one slot per word, the next slot appearing as each word is placed; the whole
// sentence is spoken at the end. Choice: the learner picks the right option tiles (text or
// picture) one after another, or chooses the right sound options ("выбрать") in their order.
// A wrong tile or sound marks the card once; it can still be finished. Main thread.
class ZintraButtonList : public ZintraDragLayer {
public:
    static constexpr float kRedFlashSeconds = 0.25f;

    static engine::RefPtr<ZintraButtonList> create(const Zintra& record);

    const std::vector<SoundAnswer>& getSoundOptions() const { return soundOptions; }
    // The "выбрать" buttons of the sound options, in the order shown.
    const std::vector<engine::RefPtr<ZintraButton>>& getOptionButtons() const {
        return optionButtons;
    }
    int getPlacedCount() const { return placedCount; }

protected:
    ZintraButtonList() = default;
    bool initWithZintra(const Zintra& record);

    void addAnswer(const std::string& text);
    void addButton(const std::string& text, int index);
    void touchBackEvent(engine::Button* sender) override;
    void touchended() override;

private:
    void addMedia(const Zintra& record);
    void addTaskText(const std::string& text);
    void addSoundOption(const SoundAnswer& option);
    void chooseSound(ZintraButton& button);

    bool isChoice = false;
    std::vector<std::string> rightVoices;
    int rightCount = 0;
    int placedCount = 0;
    std::string voice;
    std::vector<std::string> expected;
    std::vector<SoundAnswer> soundOptions;
    std::vector<engine::RefPtr<ZintraButton>> optionButtons;
};
