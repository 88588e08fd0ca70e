/*
 * Builds a stretchable text button and changes its look by swapping pictures. Creation loads the
 * default pictures, sets the title and then measures it to fix the button's size. The looks go
 * through one helper that skips empty names, so they build on whatever was set before: a title
 * colour from one look stays until another look sets its own. The link look also resizes the
 * button and draws a line, and the shake only moves it.
 */
#include "ui/ZintraButton.h"

#include <algorithm>

#include "engine/actions/CompositeActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/MainThread.h"
#include "ui/UiMetrics.h"

namespace {

const char* const kFont = "SegoeUI";
const char* const kNormal = "buttons/button.png";
const char* const kPressed = "buttons/button_prd.png";
const char* const kTrainings = "buttons/button_trainings1.png";
const char* const kTrainingsWrong = "buttons/button_trainings2.png";
constexpr float kTitleSize = 50;
constexpr float kHeight = 125;
constexpr float kMinWidth = 100;
constexpr float kTitleMargin = 50;

constexpr float kLinkTitleSize = 40;
constexpr float kLinkMargin = 100;
constexpr float kLinkLineInset = 50;
constexpr float kLinkLineHeight = 30;

constexpr float kShake = 20;
constexpr double kShakeStep = 0.1;

}  // namespace

engine::RefPtr<ZintraButton> ZintraButton::create(const std::string& title) {
    auto button = engine::adoptRef(new ZintraButton());
    return button->initWithTitle(title) ? button : nullptr;
}

bool ZintraButton::initWithTitle(const std::string& title) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Button::init()) {
        return false;
    }
    setScale9Enabled(true);
    loadTextures(kNormal, kPressed, "");
    if (!getRendererShown()) {
        return false;
    }
    setTitleFontName(kFont);
    setTitleFontSize(kTitleSize * UiMetrics::getScaledpi() * 0.85f);
    setTitleText(title);
    // Measured after font, size and text are set, since the width depends on them. A title 30 wide
    // gives max(80, 100) = 100, one 200 wide gives 250; the height is 125 on a tablet and 168.75
    // on a phone.
    const float titleWidth = getTitleLabel()->getContentSize().width;
    setContentSize(
        {std::max(titleWidth + kTitleMargin, kMinWidth), kHeight * UiMetrics::getScaledpi()});
    return true;
}

void ZintraButton::setPictures(const std::string& normal, const std::string& pressed) {
    if (!normal.empty()) {
        loadTextureNormal(normal);
    }
    if (!pressed.empty()) {
        loadTexturePressed(pressed);
    }
}

void ZintraButton::setstroked() {
    setPictures("buttons/buttonstroke.png", "buttons/buttonstroke_fill.png");
    setTitleColor({22, 176, 240});
}

void ZintraButton::setgreen() {
    setPictures("buttons/buttongreen.png", "");
}

void ZintraButton::setzintra() {
    setPictures(kTrainings, kTrainings);
}

// The tile picture goes to the normal, pressed and disabled states alike, so the look is the same
// whichever of them is shown.
void ZintraButton::complete() {
    setPictures(kTrainings, kTrainings);
    loadTextureDisabled(kTrainings);
    setBright(false);
    setTitleColor({255, 255, 255});
    setEnabled(false);
}

// Changes the pressed picture only, as seterror changes the normal one only; after both calls the
// button is red in either state.
void ZintraButton::setwrong() {
    setPictures("", kTrainingsWrong);
}

void ZintraButton::seterror() {
    setPictures(kTrainingsWrong, "");
}

void ZintraButton::setlink() {
    setPictures("buttons/white.png", "buttons/grey.png");
    setTitleFontSize(kLinkTitleSize * UiMetrics::getScaledpi() * 0.9f);
    setTitleColor({50, 50, 50});
    // The title is measured after its new size is set. A title of 200 by 50 makes the button 300
    // by 150 with a line from x 50 to x 250, the inset being half the margin. The line does not
    // follow later title changes.
    const engine::Size title = getTitleLabel()->getContentSize();
    setContentSize({title.width + kLinkMargin, title.height + kLinkMargin});
    // The node is made once and cleared before each drawing, so calling this again replaces the
    // line instead of adding a second one.
    if (!underline_) {
        underline_ = engine::DrawNode::create();
        addChild(underline_, 1);
    }
    underline_->clear();
    underline_->drawLine({kLinkLineInset, kLinkLineHeight},
                         {title.width + kLinkLineInset, kLinkLineHeight},
                         engine::Color4F(engine::Color4B(77, 77, 77, 255)));
}

void ZintraButton::setOrange() {
    setPictures("buttons/button_orange.png", "buttons/button_orange.png");
}

void ZintraButton::setBlue() {
    setPictures(kNormal, kNormal);
}

void ZintraButton::setGray() {
    setPictures("buttons/button_grey.png", "buttons/button_grey.png");
}

void ZintraButton::wrong() {
    stopAllActions();
    setRotation(0);
    // The steps of -20, +40 and -20 add up to zero, so a shake that runs to its end leaves the
    // button where it started.
    runAction(engine::Sequence::create(engine::MoveBy::create(kShakeStep, {-kShake, 0}),
                                       engine::MoveBy::create(kShakeStep, {2 * kShake, 0}),
                                       engine::MoveBy::create(kShakeStep, {-kShake, 0})));
}
