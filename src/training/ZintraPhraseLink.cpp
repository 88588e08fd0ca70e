/*
 * Turns a list of phrase pairs into one of two cards and counts `remaining` down to its end.
 * initWithPhrases() picks the card: with at least one left side it makes the rows and slots first
 * and the tiles after them, otherwise addOptions() makes plain buttons. Taps on left sides and
 * options arrive in touchBackEvent(), which finds a slot through slotOf() or hands over to
 * chooseOption(); placed tiles arrive in touchended(). `answers` holds references to the slots,
 * while speakers and `leftSides` keep bare pointers to them.
 */
#include "training/ZintraPhraseLink.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "media/AudioHelper.h"
#include "training/SoundButton.h"
#include "ui/ZintraLabel.h"

namespace {

constexpr float kTextWidth = 1300;
constexpr int kOptionTag = 3;

// Finds the lower-case letters anywhere in the side: "cat.jpg" is a picture, "cat.JPG" is not.
bool isPicture(const std::string& side) {
    return side.find("jpg") != std::string::npos;
}

bool isSound(const std::string& side) {
    return side.find("m4a") != std::string::npos;
}

}  // namespace

engine::RefPtr<ZintraPhraseLink> ZintraPhraseLink::create(const std::vector<Phrases>& pairs,
                                                          bool shuffle) {
    engine::RefPtr<ZintraPhraseLink> card = engine::adoptRef(new ZintraPhraseLink());
    if (!card->init()) {
        return nullptr;
    }
    return card->initWithPhrases(pairs, shuffle) ? card : nullptr;
}

bool ZintraPhraseLink::initWithPhrases(std::vector<Phrases> pairs, bool shuffle) {
    matchingRelease = true;
    // Also true for an empty list, which therefore goes to addOptions() too.
    if (std::all_of(pairs.begin(), pairs.end(), [](const Phrases& p) { return p.first.empty(); })) {
        addOptions(std::move(pairs));
        return true;
    }
    // The pairs ("a", "b"), ("c", "") and ("", "d") give 1: only the first has both a slot and a
    // tile for it.
    remaining = static_cast<int>(std::count_if(pairs.begin(), pairs.end(), [](const Phrases& p) {
        return !p.first.empty() && !p.second.empty();
    }));
    if (shuffle) {
        std::shuffle(pairs.begin(), pairs.end(), randomEngine());
    }
    bool firstRow = true;
    for (const Phrases& pair : pairs) {
        if (pair.first.empty()) {
            continue;
        }
        if (!firstRow) {
            AddLine();
        }
        firstRow = false;
        addRow(pair, pairs.size());
    }
    // Independent of `shuffle`: the tiles are mixed even when the rows keep the given order. This
    // pass must follow the rows because addRow() sets `soundLeft`, and a single sound among the
    // left sides silences every tile.
    std::shuffle(pairs.begin(), pairs.end(), randomEngine());
    for (const Phrases& pair : pairs) {
        if (pair.second.empty()) {
            continue;
        }
        // The pair's sound plays with the match, unless the left sides speak for themselves.
        auto tile = ZintraSpriteDrag::create(pair, lessonId);
        if (!tile) {
            continue;
        }
        tile->voice = soundLeft ? "" : pair.voice;
        tile->setAnchorPoint({0, 0.5f});
        tiles.push_back(tile);
        AddBottomNode(tile);
    }
    return true;
}

void ZintraPhraseLink::addRow(const Phrases& pair, size_t pairCount) {
    // A left side without a right-hand text stands alone: a slot that nothing can fill would
    // stay the active one and keep the learner from the others.
    engine::RefPtr<ZintraAnswerSprite> slot;
    if (!pair.second.empty()) {
        slot = ZintraAnswerSprite::create();
    }
    if (slot) {
        slot->phrases = pair;
        answers.push_back(slot);
    }
    if (isPicture(pair.first)) {
        const ImageNodes picture = createImage(pair.first);
        if (slot) {
            // A picture's button has no slot field as a speaker does, so its address is the key by
            // which slotOf() finds the row.
            leftSides.emplace_back(picture.button.get(), slot.get());
        }
        AddTopNode(picture.holder);
    } else if (isSound(pair.first)) {
        auto speaker = SoundButton::create();
        if (speaker) {
            speaker->url = pair.first;
            // Null for a left side that stands alone; tapping its speaker then plays the sound and
            // activates nothing.
            speaker->slot = slot.get();
            listenForTouchEnd(speaker.get());
            AddTopNode(speaker);
        }
        soundLeft = true;
    } else {
        // One or two pairs give 63 times the screen scale, three or more 42.5 times. The count
        // includes pairs that get no row.
        const float size = pairCount < 3 ? 70 * ScreenConfig::getScaledpi() * 0.9f
                                         : 50 * ScreenConfig::getScaledpi() * 0.85f;
        auto label = ZintraLabel::create();
        label->settextfont(pair.first, static_cast<int>(size));
        label->setContentSize({kTextWidth, 0});
        label->formatText();
        AddTopNode(label);
    }
    if (slot) {
        AddTopNode(slot);
    }
}

void ZintraPhraseLink::addOptions(std::vector<Phrases> pairs) {
    // Read before the shuffle, so it belongs to the first pair as given; the check keeps front()
    // off an empty list.
    const std::string firstLeft = pairs.empty() ? "" : pairs.front().first;
    std::shuffle(pairs.begin(), pairs.end(), randomEngine());
    for (const Phrases& pair : pairs) {
        if (pair.second.empty()) {
            continue;
        }
        auto button = ZintraButton::create(pair.second);
        if (!button) {
            continue;
        }
        button->setzintra();
        button->setwrong();  // red while pressed
        button->setTag(kOptionTag);
        listenForTouchEnd(button.get());
        optionButtons.push_back(button);
        // Pushed together with its button, so both lists share an index; a skipped pair enters
        // neither.
        optionVoices.push_back(pair.voice);
        AddBottomNode(button);
    }
    // Counted from the buttons really made, so the card does not wait for a skipped pair.
    remaining = static_cast<int>(optionButtons.size());
    // Below the buttons, on a line of its own.
    auto label = ZintraLabel::create();
    label->settextfont(firstLeft, static_cast<int>(50 * ScreenConfig::getScaledpi() * 0.85f));
    label->setContentSize({kTextWidth, 0});
    label->formatText();
    AddBottomNode(label);
}

void ZintraPhraseLink::chooseOption(ZintraButton& button) {
    const auto it = std::find_if(optionButtons.begin(), optionButtons.end(),
                                 [&button](const auto& option) { return option.get() == &button; });
    if (isDone || it == optionButtons.end() || !button.isEnabled()) {
        return;
    }
    // Green and no longer pressable: gone through.
    button.setgreen();
    button.setBright(false);
    button.setEnabled(false);
    const std::string& voice = optionVoices[static_cast<size_t>(it - optionButtons.begin())];
    // With three buttons the first two presses leave 2 and 1 and play their sound here; the third
    // leaves 0 and passes its sound on.
    if (--remaining > 0) {
        AudioHelper::playSound(lessonId, voice, [] {});
        return;
    }
    trainingDone(voice);  // the card ends once the last sound has played
}

ZintraAnswerSprite* ZintraPhraseLink::slotOf(const engine::Button* leftSide) const {
    if (const auto* speaker = dynamic_cast<const SoundButton*>(leftSide)) {
        return speaker->slot;
    }
    for (const auto& [button, slot] : leftSides) {
        if (button == leftSide) {
            return slot;
        }
    }
    return nullptr;
}

void ZintraPhraseLink::touchBackEvent(engine::Button* sender) {
    if (sender->getTag() == kOptionTag) {
        // The cast relies on addOptions() giving this tag to ZintraButtons alone.
        chooseOption(static_cast<ZintraButton&>(*sender));
        return;
    }
    ZintraAnswerSprite* slot = slotOf(sender);
    // On a finished card a speaker can still be heard, but the active slot no longer changes.
    if (slot != nullptr && !isDone) {
        activateAnswer(slot);
    }
    if (auto* speaker = dynamic_cast<SoundButton*>(sender)) {
        playTaskSound(speaker->url);
        return;
    }
    TrainingView::touchBackEvent(sender);
}

void ZintraPhraseLink::touchended() {
    --remaining;
    if (remaining <= 0) {
        trainingDone("");
    }
}
