/*
 * Builds the card from a copy of its record and counts it to its end. create() runs the base
 * init() first and returns null when either step fails. initWithListening() lays out media and
 * speakers, then either one button or the slots and tiles of addbuttons(). From there touches
 * drive the card: touchBackEvent() tells the buttons apart by tag, touchended() follows each
 * placed tile, and both can reach trainingDone().
 */
#include "training/ZintraListening.h"

#include <algorithm>

namespace {

constexpr float kNextWidth = 330;
constexpr float kNextHeight = 120;

}  // namespace

engine::RefPtr<ZintraListening> ZintraListening::create(const Listening& record) {
    engine::RefPtr<ZintraListening> card = engine::adoptRef(new ZintraListening());
    if (!card->init()) {
        return nullptr;
    }
    return card->initWithListening(record) ? card : nullptr;
}

bool ZintraListening::initWithListening(const Listening& listening) {
    record = listening;
    if (!record.text.empty()) {
        addText(record.text);
    }
    addMedia(record.sound, record.image, record.video);
    for (size_t i = 0; i < record.phraseVoices.size(); ++i) {
        if (i > 0) {
            AddLine();
        }
        AddTopNode(createSoundButton(record.phraseVoices[i], kPhraseSoundTag));
        if (record.withButton && i < record.phrases.size()) {
            addString(record.phrases[i]);
        }
    }
    if (record.withButton) {
        // This mode makes no tiles, so touchended() is not what ends the card: the button's branch
        // in touchBackEvent() does, without comparing the count with `target`.
        target = kButtonModeTarget;
        nextButton = ZintraButton::create("Далее");
        if (!nextButton) {
            return false;
        }
        nextButton->setzintra();
        nextButton->setContentSize({kNextWidth, kNextHeight});
        nextButton->setTag(kNextTag);
        listenForTouchEnd(nextButton.get());
        AddBottomNode(nextButton);
        return true;
    }
    target = static_cast<int>(record.rightAnswers.size());
    // The slots get a row of their own, below the speakers.
    if (!record.phraseVoices.empty()) {
        AddLine();
    }
    addbuttons();
    return true;
}

void ZintraListening::addbuttons() {
    clearTiles();
    setTiles.clear();
    for (size_t i = 0; i < record.rightAnswers.size(); ++i) {
        const std::string& word = record.rightAnswers[i];
        // `rightVoices` runs parallel to `rightAnswers` and may be shorter: with two words and one
        // voice the second tile gets an empty voice.
        const std::string voice = i < record.rightVoices.size() ? record.rightVoices[i] : "";
        addButton({word, word, voice});
        addAnswer(word);
    }
    for (const std::string& word : record.wrongAnswers) {
        addButton({word, word, ""});
    }
    // Shuffled after both loops, or the right words would stand first. Only `setTiles` is
    // reordered; `tiles` keeps the order of creation.
    std::shuffle(setTiles.begin(), setTiles.end(), randomEngine());
    for (const auto& tile : setTiles) {
        AddBottomNode(tile);
        tile->unflip();
    }
}

engine::RefPtr<ZintraSpriteDrag> ZintraListening::addButton(const Phrases& phrases) {
    auto tile = addWordTile(phrases.first, phrases.voice);
    if (tile) {
        setTiles.push_back(tile);
    }
    return tile;
}

void ZintraListening::addAnswer(const std::string& word) {
    if (ZintraAnswerSprite* slot = addSlot(word)) {
        slot->acceptsAny = true;
    }
}

void ZintraListening::touchBackEvent(engine::Button* sender) {
    switch (sender->getTag()) {
        case kPhraseSoundTag:
            playTaskSound(sender->getName());
            break;
        case kNextTag:
            // A press on a finished card is ignored, so it neither counts nor ends the card again.
            if (isDone) {
                return;
            }
            nextButton->complete();
            ++answeredCount;
            trainingDone("");
            break;
        default:
            TrainingView::touchBackEvent(sender);
            break;
    }
}

void ZintraListening::touchended() {
    ++answeredCount;
    // With three right words the first two placements leave the card open and the third ends it.
    if (answeredCount >= target) {
        trainingDone("");
    }
}
