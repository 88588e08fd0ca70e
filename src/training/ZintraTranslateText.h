#pragma once

#include <string>
#include <vector>

#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/EditBox.h"
#include "training/ExerciseRecords.h"
#include "training/TrainingView.h"
#include "training/ZintraAnswerSprite.h"
#include "ui/ZintraButton.h"

// The card of a `TextTranslate` record: the learner reads or hears a phrase, types its
// translation and presses "Продолжить". The first accepted answer that matches the typed text
// after normalisation (`isCorrect`) ends the card and is spoken; a miss shakes the field and
// marks the card. After the third press without a match the field shows the first accepted
// answer, and the next press ends the card (still marked wrong). The card is the delegate of
// its field. Main thread.
class ZintraTranslateText : public TrainingView, public engine::EditBoxDelegate {
public:
    static constexpr int kRevealAttempts = 3;
    static constexpr float kFieldLineHeight = 150;

    static engine::RefPtr<ZintraTranslateText> create(const TextTranslate& record);
    ~ZintraTranslateText() override;

    // Whether `typed` matches the accepted `answer`: both lower-cased (ASCII), keeping only the
    // letters a–z, the apostrophe and the hyphen. An answer with none of those (digits only,
    // Cyrillic only) is matched by its own text, spaces around it and case aside, so an empty
    // field never matches it.
    static bool isCorrect(const std::string& answer, const std::string& typed);
    // The height of the field for a first accepted answer of `bytes` bytes.
    static float fieldHeight(size_t bytes);

    engine::EditBox* getInput() const { return input.get(); }
    ZintraButton* getContinueButton() const { return continueButton.get(); }
    // The right or wrong picture over the field after the last press; null before any.
    engine::Scale9Sprite* getFieldCover() const { return fieldCover.get(); }
    int getAttempts() const { return attempts; }

    // EditBoxDelegate: with a big text or a video the card moves up while the learner types.
    void editBoxEditingDidBegin(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxEditingDidEnd(engine::EditBox* box) override;
    void editBoxReturn(engine::EditBox* box) override;

protected:
    ZintraTranslateText() = default;
    bool initWithText(const TextTranslate& record);
    void touchBackEvent(engine::Button* sender) override;

private:
    void addTaskText(const std::string& text);
    void check();
    // Lays `picture` over the field in place of the previous cover.
    void coverField(const char* picture);
    void removeCover();
    void shakeField();
    // Closes the keyboard and puts the card back where it was before typing.
    void endTyping();

    std::vector<std::string> rightAnswers;
    std::vector<std::string> rightVoices;
    engine::RefPtr<engine::EditBox> input;
    engine::RefPtr<ZintraButton> continueButton;
    engine::RefPtr<engine::Scale9Sprite> fieldCover;
    int attempts = 0;
    engine::Vec2 savedPosition;
    bool moved = false;
};
