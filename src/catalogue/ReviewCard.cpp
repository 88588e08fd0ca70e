/*
 * Shows how many exercises of the review log are due and offers to review them. The log is read
 * once, when the card is created, and the count is handed on to the layout, so a card on screen
 * does not follow later changes of the log. A count above zero gives the number and a button that
 * replaces the scene; zero gives the text about the next review and no button.
 */
#include "catalogue/ReviewCard.h"

#include <algorithm>

#include "api/ZintraStringUtils.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/WallClock.h"
#include "engine/render/LayerColor.h"
#include "progress/ReviewLog.h"
#include "training/ReviewScene.h"

namespace {

const engine::Color3B kCardColour{240, 243, 232};
constexpr float kHeight = 330;
constexpr float kMargin = 60;

// The anchor is the middle of the left edge, so a position gives the left margin and the text's
// vertical centre. May return null, which initCard checks.
engine::RefPtr<engine::Label> text(const std::string& line, float size, const char* font,
                                   const engine::Color4B& colour, float width) {
    auto label = engine::Label::createWithSystemFont(line, font, size, {width, 0});
    if (label) {
        label->setTextColor(colour);
        label->setAnchorPoint({0, 0.5f});
    }
    return label;
}

}  // namespace

engine::RefPtr<ReviewCard> ReviewCard::create(float width) {
    auto* log = ReviewLog::getInstance();
    const auto& cards = log->cards();
    if (cards.empty()) {
        return nullptr;
    }
    const int64_t now = engine::wallClockSeconds();
    // A card due at exactly `now` counts as due.
    const auto due = static_cast<size_t>(std::count_if(
        cards.begin(), cards.end(), [now](const auto& card) { return card.state.due <= now; }));
    engine::RefPtr<ReviewCard> card = engine::adoptRef(new ReviewCard());
    if (!card->initCard(width, due)) {
        return nullptr;
    }
    return card;
}

bool ReviewCard::initCard(float width, size_t due) {
    if (!init()) {
        return false;
    }
    due_ = due;
    setName("review_card");
    setContentSize({width, kHeight});
    addChild(engine::LayerColor::create({kCardColour, 255}, width, kHeight));
    const float scale = ScreenConfig::getScaledpi() * 0.85f;
    // With a width of 1000 the texts may take 60 to 610, and the button's right edge is at 940.
    const float textWidth = width * 0.55f;
    auto title = text("Повторение", 60 * scale, "SegoeUI-Bold", {50, 50, 50, 255}, textWidth);
    const int n = static_cast<int>(due);
    const std::string line = due > 0 ? "К повторению: " + std::to_string(n) + " " +
                                           ZintraStringUtils::getStringForPlural(
                                               n, {"упражнение", "упражнения", "упражнений"})
                                     : ReviewScene::nextReviewText(engine::wallClockSeconds());
    auto subtitle = text(line, 45 * scale, "SegoeUI", {110, 110, 110, 255}, textWidth);
    if (!title || !subtitle) {
        return false;
    }
    title->setPosition(kMargin, kHeight * 0.66f);
    subtitle->setPosition(kMargin, kHeight * 0.32f);
    addChild(title);
    addChild(subtitle);
    if (due > 0) {
        button_ = ZintraButton::create("Повторить");
        // A button that cannot be made does not fail the card: the texts stay, and getButton() is
        // null, as it is with nothing due.
        if (button_) {
            button_->setAnchorPoint({1, 0.5f});
            button_->setPosition(width - kMargin, kHeight / 2);
            button_->addTouchEventListener([](engine::Ref*, engine::Widget::TouchEventType type) {
                if (type == engine::Widget::TouchEventType::ENDED) {
                    SceneManager::replaceScene(SceneType::ReviewScene);
                }
            });
            addChild(button_);
        }
    }
    return true;
}
