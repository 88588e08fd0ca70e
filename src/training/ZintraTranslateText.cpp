/*
 * Runs a card on which the learner types a translation and submits it with the button or the
 * return key. Both ways lead to check(), which compares the text with each accepted answer, marks
 * the field with a coloured cover and either ends the card or leaves it open for another try. The
 * edit box reports to the card as its delegate: when typing begins the card may slide up and the
 * video is hidden, and endTyping() undoes both. `moved` and `savedPosition` tie those two steps
 * together.
 */
#include "training/ZintraTranslateText.h"

#include <cmath>

#include "app/ScreenConfig.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "ui/Utils.h"

namespace {

constexpr int kCoverZ = 0;  // between the field's background and its text

// Lowers ASCII letters only; the bytes of other UTF-8 letters stay as they are. " Hello? " gives
// "hello?", and text of nothing but blanks gives "".
std::string trimmedLower(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    std::string out = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The first accepted answer a learner can type, shown after the last wrong try.
const std::string* revealable(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) {
        if (!trimmedLower(answer).empty()) {
            return &answer;
        }
    }
    return nullptr;
}

}  // namespace

engine::RefPtr<ZintraTranslateText> ZintraTranslateText::create(const TextTranslate& record) {
    engine::RefPtr<ZintraTranslateText> card = engine::adoptRef(new ZintraTranslateText());
    if (!card->init()) {
        return nullptr;
    }
    return card->initWithText(record) ? card : nullptr;
}

ZintraTranslateText::~ZintraTranslateText() {
    if (input) {
        // The box holds a pointer to this card and is reference-counted, so it may outlive the
        // card; without this it could call back into a destroyed object.
        input->setDelegate(nullptr);
    }
}

bool ZintraTranslateText::isCorrect(const std::string& answer, const std::string& typed) {
    const std::string normalized = Utils::normalizeTypedAnswer(answer);
    if (!normalized.empty()) {
        return normalized == Utils::normalizeTypedAnswer(typed);
    }
    // Reached when normalising leaves nothing of the accepted answer. The plain comparison keeps
    // such an answer typeable, and an answer that is blank here too matches nothing, not even an
    // empty field.
    const std::string own = trimmedLower(answer);
    return !own.empty() && own == trimmedLower(typed);
}

float ZintraTranslateText::fieldHeight(size_t bytes) {
    // Estimates the extra lines from the text's length in bytes, so letters of two bytes count
    // double. With a scale of 1, a width of 1000 and 100 bytes, 50 * 100 * 0.85 * 0.5 / 1000 is
    // 2.125, floored to 2, and the field gets three line heights.
    const float lines = std::floor(ScreenConfig::getScaledpi() * 50 * static_cast<float>(bytes) *
                                   0.85f * 0.5f / ScreenConfig::getScreenSize().width);
    return kFieldLineHeight * (1 + lines);
}

bool ZintraTranslateText::initWithText(const TextTranslate& record) {
    addMedia(record.sound, record.image, record.video);
    rightVoices = record.rightVoices;
    rightAnswers = record.rightAnswers;
    if (!record.text.empty() && record.text != " ") {
        addTaskText(record.text);
    }
    for (const std::string& clue : record.clues) {
        addClue(clue);
    }
    const float width = ScreenConfig::getScreenSize().width - 100;
    // The first answer alone sets the height; longer alternatives do not enlarge the field.
    const float height =
        rightAnswers.empty() ? kFieldLineHeight : fieldHeight(rightAnswers.front().size());
    input = engine::EditBox::create({width, height}, "textField.png");
    if (!input) {
        return false;
    }
    input->setFont("SegoeUI", cardTextSize());
    input->setFontColor({0, 0, 0, 255});
    // One line: the return key submits the answer as "Продолжить" does (a typed answer has no
    // line breaks; the comparison would drop them anyway).
    input->setInputMode(engine::EditBox::InputMode::SINGLE_LINE);
    input->setReturnType(engine::EditBox::KeyboardReturnType::DEFAULT);
    input->setDelegate(this);
    AddTopNode(input);
    continueButton = ZintraButton::create("Продолжить");
    if (!continueButton) {
        return false;
    }
    listenForTouchEnd(continueButton.get());
    AddTopNode(continueButton);
    attempts = 0;
    return true;
}

void ZintraTranslateText::addTaskText(const std::string& text) {
    // A single "<" anywhere sends the whole text to the markup label.
    if (text.find('<') == std::string::npos) {
        auto label = createTextLabel(text, ScreenConfig::getScreenSize().width - 100);
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        label->setVerticalAlignment(engine::TextVAlignment::CENTER);
        AddTopNode(label);
    } else {
        AddTopNode(createMarkupLabel(text, cardTextSize()));
    }
    AddLine();
}

void ZintraTranslateText::touchBackEvent(engine::Button* sender) {
    if (sender == continueButton.get()) {
        check();
        return;
    }
    TrainingView::touchBackEvent(sender);
}

void ZintraTranslateText::check() {
    if (isDone) {
        return;
    }
    const std::string typed = input->getText();
    for (size_t i = 0; i < rightAnswers.size(); ++i) {
        if (!isCorrect(rightAnswers[i], typed)) {
            continue;
        }
        ++attempts;
        continueButton->setEnabled(false);
        // The field now shows the accepted spelling instead of the typed one. The answer's index
        // also picks its voice, and an answer beyond the end of `rightVoices` ends the card
        // without one.
        input->setText(rightAnswers[i]);
        input->setEnabled(false);
        coverField("textFieldr.png");
        endTyping();
        trainingDone(i < rightVoices.size() ? rightVoices[i] : "");
        return;
    }
    ++attempts;
    coverField("textFieldw.png");
    hasError = true;
    shakeField();
    // The card is not finished here. The field is locked with the answer in it while the button
    // stays enabled, so the next press finds a match and ends the card, with `hasError` still set.
    // revealable() passes over blank answers because isCorrect() could not accept them.
    if (attempts >= kRevealAttempts) {
        if (const std::string* answer = revealable(rightAnswers)) {
            input->setText(*answer);
        }
        input->setEnabled(false);
        endTyping();
    }
}

void ZintraTranslateText::coverField(const char* picture) {
    // Takes the previous mark off first, so repeated tries do not stack covers. As a child of the
    // field the new one shakes along with it.
    removeCover();
    fieldCover = engine::Scale9Sprite::create(picture);
    if (!fieldCover) {
        return;
    }
    fieldCover->setAnchorPoint({0, 0});
    fieldCover->setContentSize(input->getContentSize());
    input->addChild(fieldCover, kCoverZ);
}

void ZintraTranslateText::removeCover() {
    if (fieldCover) {
        fieldCover->removeFromParent();
        fieldCover = nullptr;
    }
}

void ZintraTranslateText::shakeField() {
    input->stopAllActions();
    // A shake stopped halfway leaves the field off its place, and the relative moves below would
    // start from there. They add up to zero (-20 + 40 - 20), so a full shake ends where it began.
    if (auto* row = dynamic_cast<TrainingNode*>(input->getParent())) {
        row->updatePositionsAndSize();  // back to its place in the row
    }
    input->runAction(engine::Sequence::create(engine::MoveBy::create(0.1, {-20, 0}),
                                              engine::MoveBy::create(0.1, {40, 0}),
                                              engine::MoveBy::create(0.1, {-20, 0})));
}

void ZintraTranslateText::editBoxEditingDidBegin(engine::EditBox* box) {
    engine::logf("DEBUG begin edit");
    if (!isDone) {
        removeCover();  // a new try: the last one's mark goes
    }
    if (bigText.empty() && !video) {
        return;
    }
    // Only the first move saves the position; saving again while the card is raised would make
    // endTyping() restore the raised place.
    if (!moved) {
        savedPosition = getPosition();
    }
    auto* row = box->getParent();
    const float screenHeight = ScreenConfig::getScreenSize().height;
    if (row != nullptr) {
        const float bottom = row->getWorldBoundingBox().getMinY();
        const float wanted = 0.75f * screenHeight + 10;
        // The row's lower edge must clear the lower three quarters of the screen. On a height of
        // 1000 with the edge at 300, `wanted` is 760 and the card rises by 460; an edge at 750 or
        // above moves nothing.
        if (bottom < 0.75f * screenHeight) {
            setPositionY(getPositionY() + wanted - bottom);
            moved = true;
        }
    }
    setVideoVisible(false);
}

void ZintraTranslateText::editBoxTextChanged(engine::EditBox*, const std::string&) {}

void ZintraTranslateText::editBoxEditingDidEnd(engine::EditBox*) {
    engine::logf("DEBUG end edit");
    endTyping();
}

void ZintraTranslateText::editBoxReturn(engine::EditBox*) {
    engine::logf("DEBUG return edit");
    endTyping();
    check();
}

void ZintraTranslateText::endTyping() {
    input->closeKeyboard();
    // Clearing `moved` makes a repeated call harmless: check() may call this again right after
    // editBoxReturn() did, and the position is then left alone.
    if (moved) {
        setPosition(savedPosition);
        moved = false;
    }
    setVideoVisible(true);
}
