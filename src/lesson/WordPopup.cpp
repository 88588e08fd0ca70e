/*
 * Builds the word panel from the bottom up: the sound buttons, then the text above them, and last
 * the panel's height from where the text ends. As everything is measured from the lower edge, the
 * height can be set after the children are placed. The panel's width is taken as given and kept.
 * Each build first clears the old children and button pointers, so content can be replaced.
 */
#include "lesson/WordPopup.h"

#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "media/AudioHelper.h"
#include "ui/UiMetrics.h"
#include "ui/Utils.h"

namespace {

constexpr float kMargin = 100;
// Also used inside the slow button: its icon is centred at half this width and its caption starts
// at the full width.
constexpr float kNormalWidth = 300;
constexpr float kButtonGap = 50;
constexpr float kTextGap = 50;
const engine::Color3B kDisabledTint{232, 232, 232};

}  // namespace

void WordPopup::buildWordContent(int lessonId, const std::string& wordEn, const std::string& wordRu,
                                 const std::string& normalUrl, const std::string& slowUrl) {
    content->removeAllChildren();
    normalButton_ = nullptr;
    slowButton_ = nullptr;
    const float width = content->getContentSize().width;
    // For "cat" without a translation the line reads "cat — перевод не найден"; without an English
    // word only the message stands. There are no buttons here, so the text starts at the margin
    // and both button getters return null.
    if (wordEn.empty() || wordRu.empty()) {
        // Nothing to hear or read: say so instead of an empty " — " line.
        const float top = addWordText(
            wordEn, wordEn.empty() ? "Перевод не найден" : " — перевод не найден", kMargin);
        content->setContentSize({width, top + kMargin});
        runContentAnimation();
        return;
    }
    normalButton_ = makeSoundButton(lessonId, normalUrl, "sound_icon.png", 0.8f, kNormalWidth);
    // The slow button takes the rest of the row: in a panel 1000 wide, 1000 - 100 - (100 + 300 +
    // 50) = 450.
    const float slowWidth = width - kMargin - (kMargin + kNormalWidth + kButtonGap);
    slowButton_ = makeSoundButton(lessonId, slowUrl, "snail_icon.png", 0.9f, slowWidth);
    if (!normalButton_ || !slowButton_) {
        return;
    }
    normalButton_->setOrange();
    normalButton_->setPosition(kMargin, kMargin);
    content->addChild(normalButton_);

    const float s = UiMetrics::getScaledpi();
    const engine::Size slowSize = slowButton_->getContentSize();
    auto caption = engine::Label::createWithSystemFont("Замедленно", "SegoeUI", 40 * s * 0.9f);
    if (caption) {
        caption->setAnchorPoint({0, 0.5f});
        caption->setPosition(kNormalWidth, slowSize.height / 2);
        caption->setTextColor({255, 255, 255, 255});
        slowButton_->addChild(caption);
    }
    // This must come after the caption is added, because the loop tints only children the button
    // already holds. The caption's text colour is set separately.
    if (slowUrl.empty()) {
        slowButton_->setGray();
        slowButton_->setEnabled(false);
        for (const auto& child : slowButton_->getChildren()) {
            if (dynamic_cast<engine::Sprite*>(child.get()) != nullptr ||
                dynamic_cast<engine::Label*>(child.get()) != nullptr) {
                child->setColor(kDisabledTint);
            }
        }
        if (caption) {
            caption->setTextColor({kDisabledTint.r, kDisabledTint.g, kDisabledTint.b, 255});
        }
    } else {
        slowButton_->setBlue();
    }
    slowButton_->setPosition(width - kMargin - slowSize.width, kMargin);
    content->addChild(slowButton_);

    // The text stands above the taller button. With buttons 120 high it starts at 100 + 120 + 50 =
    // 270; a text 80 high ends at 350, and the panel becomes 450 high.
    const float buttonsTop =
        kMargin + std::max(normalButton_->getContentSize().height, slowSize.height);
    const float top = addWordText(wordEn, " — " + wordRu, buttonsTop + kTextGap);
    content->setContentSize({width, top + kMargin});
    runContentAnimation();
}

// Returns the button without placing it or adding it to the panel; the caller does both. The
// listener keeps its own copies of the lesson id and address and does not touch the popup. With an
// empty address a tap plays nothing.
engine::RefPtr<ZintraButton> WordPopup::makeSoundButton(int lessonId, const std::string& url,
                                                        const std::string& icon, float iconScale,
                                                        float width) {
    auto button = ZintraButton::create("");
    if (!button) {
        return nullptr;
    }
    button->setContentSize({width, button->getContentSize().height});
    button->setAnchorPoint({0, 0});
    // Both icons stand where the normal button's icon stands: at its centre.
    if (auto picture = engine::Sprite::create(icon)) {
        picture->setScale(iconScale);
        picture->setPosition(kNormalWidth / 2, button->getContentSize().height / 2);
        button->addChild(picture);
    }
    button->addTouchEventListener([lessonId, url](engine::Ref*, TouchEventType type) {
        if (type == TouchEventType::ENDED && !url.empty()) {
            AudioHelper::playSound(lessonId, url, [] {});
        }
    });
    return button;
}

// The text wraps at the panel's width less both margins, 800 for a panel of 1000. If no label is
// made, the result is `bottom` itself, so the caller's height still adds up.
float WordPopup::addWordText(const std::string& bold, const std::string& normal, float bottom) {
    const float width = content->getContentSize().width;
    const float s = UiMetrics::getScaledpi();
    auto text = Utils::createBoldNormalLabelWithLeftAlignment(width - 2 * kMargin, bold, normal,
                                                              50 * s * 0.9f, {0, 0, 0});
    if (!text) {
        return bottom;
    }
    text->setAnchorPoint({0, 0});
    text->setPosition(kMargin, bottom);
    content->addChild(text);
    return bottom + text->getContentSize().height;
}
