/*
 * Builds the card of one Zintra record and decides when it is finished. initWithZintra stacks
 * media, clues and text, adds the first slot, then turns each answer into either a word tile or a
 * sound option and shuffles both kinds. Progress comes in by two routes that share placedCount:
 * touchended after the drag layer has placed a tile, and chooseSound after a tap on an option
 * button. Both end in trainingDone.
 */
#include "training/ZintraButtonList.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/render/LayerColor.h"
#include "ui/ZintraLabel.h"

namespace {

constexpr float kTextLimit = 800;
constexpr float kTextScrollHeight = 400;

bool isSound(const std::string& text) {
    // The extension may stand anywhere in the text, so an address with something after ".m4a"
    // still counts as a sound.
    return text.find(".m4a") != std::string::npos;
}

}  // namespace

engine::RefPtr<ZintraButtonList> ZintraButtonList::create(const Zintra& record) {
    engine::RefPtr<ZintraButtonList> card = engine::adoptRef(new ZintraButtonList());
    if (!card->init()) {
        return nullptr;
    }
    return card->initWithZintra(record) ? card : nullptr;
}

bool ZintraButtonList::initWithZintra(const Zintra& record) {
    countsWrong = true;
    isChoice = record.isChoice;
    rightVoices = record.rightVoices;
    rightCount = record.rightCount;
    voice = record.voice;
    addMedia(record);
    for (const std::string& clue : record.clues) {
        addClue(clue);
    }
    // A text of a single space counts as no text and gets no row.
    if (!record.text.empty() && record.text != " ") {
        addTaskText(record.text);
    }
    // This is a working copy that touchended eats from the front; the tiles below are built from
    // the untouched record. When the first answer is a sound, no slot is made, because sounds are
    // chosen with buttons.
    expected = record.answers;
    if (!expected.empty() && !isSound(expected.front())) {
        addAnswer(expected.front());
    }
    for (size_t i = 0; i < record.answers.size(); ++i) {
        addButton(record.answers[i], static_cast<int>(i));
    }
    // Shuffling comes after the right flags and indexes were set from the record's order, so it
    // changes only what is shown. It must come before the nodes are added, since they are added in
    // list order.
    std::shuffle(tiles.begin(), tiles.end(), randomEngine());
    std::shuffle(soundOptions.begin(), soundOptions.end(), randomEngine());
    for (const auto& tile : tiles) {
        AddBottomNode(tile);
    }
    for (const SoundAnswer& option : soundOptions) {
        addSoundOption(option);
    }
    return true;
}

void ZintraButtonList::addMedia(const Zintra& record) {
    if (!record.sound.empty()) {
        addSound(record.sound);
    }
    // The answer pictures are used only as a full set: one empty address among them brings back
    // the record's single picture. The empty check is needed because none_of is true for an empty
    // list.
    const bool everyImage = !record.answerImages.empty() &&
                            std::none_of(record.answerImages.begin(), record.answerImages.end(),
                                         [](const std::string& url) { return url.empty(); });
    if (everyImage) {
        for (const std::string& url : record.answerImages) {
            addImage(url);
        }
    } else if (!record.image.empty()) {
        addImage(record.image);
    }
    if (!record.video.empty()) {
        addVideo(record.video);
    }
    AddLine();
}

void ZintraButtonList::addTaskText(const std::string& text) {
    if (text.find('<') == std::string::npos) {
        addText(text);
        return;
    }
    auto label = createMarkupLabel(text, 70 * ScreenConfig::getScaledpi() * 0.9f);
    AddTopNode(limitHeight(label, kTextLimit, kTextScrollHeight));
    AddLine();
}

void ZintraButtonList::addAnswer(const std::string& text) {
    addSlot(text);
}

void ZintraButtonList::addButton(const std::string& text, int index) {
    if (isSound(text)) {
        soundOptions.push_back({text, index});
        return;
    }
    // The right options are the first rightCount answers: with 2 of 4, indexes 0 and 1 are right
    // and 2 and 3 wrong. rightVoices may be shorter than that, and a tile beyond its end gets an
    // empty voice.
    const bool right = isChoice && index < rightCount;
    const bool voiced = right && static_cast<size_t>(index) < rightVoices.size();
    auto tile = addWordTile(text, voiced ? rightVoices[static_cast<size_t>(index)] : "");
    if (!tile) {
        return;
    }
    if (!isChoice) {
        tile->processtitle();
    }
    tile->isRightOption = right;
}

void ZintraButtonList::addSoundOption(const SoundAnswer& option) {
    AddLine();
    addSound(option.url);
    auto button = ZintraButton::create("выбрать");
    if (button) {
        TrainingNode* row = rows.back().get();
        button->setstroked();
        // The tag is the option's index in the record, not its place on screen; chooseSound
        // compares it with placedCount.
        button->setTag(option.index);
        button->setContentSize(
            {button->getContentSize().width, button->getContentSize().height - 30});
        button->setAnchorPoint({1, 0.5f});
        button->setPosition(ScreenConfig::getScreenSize().width - 50,
                            row->getContentSize().height / 2);
        button->addTouchEventListener([this](engine::Ref* sender, TouchEventType type) {
            if (type == TouchEventType::ENDED) {
                touchBackEvent(static_cast<engine::Button*>(sender));
            }
        });
        // Order 6 keeps the button above the red layer, which chooseSound adds at order 2.
        row->addChild(button, 6);
        optionButtons.push_back(button);
    }
    AddLine();
}

void ZintraButtonList::touchBackEvent(engine::Button* sender) {
    // Option buttons are matched by pointer before the base sees the touch. Their tags are answer
    // indexes, while the base tells its controls apart by tag, so the two sets of numbers must not
    // mix.
    for (const auto& button : optionButtons) {
        if (button.get() == sender) {
            chooseSound(*button);
            return;
        }
    }
    TrainingView::touchBackEvent(sender);
}

// Right options must be chosen in index order; a tap after the card is done is ignored.
void ZintraButtonList::chooseSound(ZintraButton& button) {
    if (isDone) {
        return;
    }
    auto* row = dynamic_cast<TrainingNode*>(button.getParent());
    const int index = button.getTag();
    // With rightCount 2, index 0 raises placedCount to 1, then index 1 raises it to 2 and finishes
    // the card. Index 1 chosen first is refused, since 1 differs from 0.
    if (index == placedCount && index < rightCount) {
        placedCount = index + 1;
        if (row != nullptr) {
            row->setGreen();
        }
        if (placedCount >= rightCount) {
            trainingDone("");
        }
        return;
    }
    hasError = true;
    if (row == nullptr) {
        return;
    }
    // Four fades of 0.25 s give two flashes in one second, then the layer removes itself from the
    // row.
    auto red = engine::LayerColor::create({209, 80, 71, 255}, row->getContentSize().width,
                                          row->getContentSize().height);
    red->setOpacity(0);
    row->addChild(red, 2);
    red->runAction(engine::Sequence::create(
        engine::FadeIn::create(kRedFlashSeconds), engine::FadeOut::create(kRedFlashSeconds),
        engine::FadeIn::create(kRedFlashSeconds), engine::FadeOut::create(kRedFlashSeconds),
        engine::CallFunc::create([raw = red.get()] { raw->removeFromParent(); })));
}

void ZintraButtonList::touchended() {
    ++placedCount;
    if (!expected.empty()) {
        expected.erase(expected.begin());
    }
    if (isChoice) {
        // The count decides here, not the list: expected still holds the wrong options when the
        // last right one is placed.
        if (placedCount >= rightCount) {
            trainingDone("");
        } else if (!expected.empty()) {
            addAnswer(expected.front());
        }
        return;
    }
    if (expected.empty()) {
        trainingDone(voice);
        return;
    }
    // Filled slots leave the list but stay on screen in their rows, so the next release is judged
    // against the new slot alone. For three words, expected shrinks from 3 to 2 to 1, and the card
    // ends when it is empty.
    answers.clear();
    addAnswer(expected.front());
}
