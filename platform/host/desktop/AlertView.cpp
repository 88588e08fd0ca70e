/*
 * Builds a modal alert as a node tree and turns touches or keys into one answer. Initialisation
 * measures the texts and buttons first, because the panel's height and position depend on them,
 * then draws everything and registers a touch listener. Touches and keys both end in `press`,
 * which lets only the first answer through. The button areas are kept in node space and shared by
 * drawing, hit testing and the world-space queries.
 */
#include "host/desktop/AlertView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"

namespace host {

namespace {

// The app's colours: its blue, its dark text, and the dimming over a screen under a popup.
const engine::Color4B kBlue{5, 170, 239, 255};
const engine::Color4B kBluePressed{4, 136, 191, 255};
const engine::Color4B kText{50, 50, 50, 255};
const engine::Color4B kWhite{255, 255, 255, 255};
const engine::Color4B kPressedFill{225, 243, 252, 255};
const engine::Color4B kDim{0, 0, 0, 110};

// Sizes in design units at a scaled dpi of 1.
constexpr float kTextSize = 50 * 0.85f;
constexpr float kTitleSize = 54 * 0.85f;
constexpr float kPadding = 56;
constexpr float kCorner = 30;
constexpr float kTitleGap = 28;
constexpr float kButtonsGap = 56;
constexpr float kButtonHeight = 110;
constexpr float kButtonMargin = 56;  // beside a button's caption
constexpr float kButtonMinWidth = 240;
constexpr float kButtonSpacing = 28;
constexpr float kOutline = 4;
constexpr float kMaxPanelWidth = 1000;
constexpr float kPanelShare = 0.86f;  // of the visible width at most

// The outline of a rectangle with rounded corners, counter-clockwise, for a convex fill.
std::vector<engine::Vec2> roundedRect(const engine::Rect& rect, float radius) {
    // Keeps opposite corners from overlapping: a 240 by 110 rectangle gets a radius of at most 55.
    radius = std::min({radius, rect.size.width / 2, rect.size.height / 2});
    const float left = rect.origin.x;
    const float bottom = rect.origin.y;
    const float right = left + rect.size.width;
    const float top = bottom + rect.size.height;
    const engine::Vec2 centres[4] = {{right - radius, bottom + radius},
                                     {right - radius, top - radius},
                                     {left + radius, top - radius},
                                     {left + radius, bottom + radius}};
    constexpr int kSteps = 10;  // per quarter circle
    constexpr float kPi = 3.14159265f;
    std::vector<engine::Vec2> points;
    // Each corner sweeps a quarter circle, starting with the bottom right one from -90 to 0
    // degrees. Both ends of an arc are included, which gives 11 points a corner and 44 in all; the
    // straight sides are simply the edges between one arc's last point and the next arc's first.
    for (int corner = 0; corner < 4; ++corner) {
        const float start = -kPi / 2 + static_cast<float>(corner) * kPi / 2;
        for (int step = 0; step <= kSteps; ++step) {
            const float angle = start + static_cast<float>(step) * (kPi / 2) / kSteps;
            points.push_back({centres[corner].x + radius * std::cos(angle),
                              centres[corner].y + radius * std::sin(angle)});
        }
    }
    return points;
}

engine::RefPtr<engine::Label> makeLabel(const std::string& text, const char* font, float size,
                                        float width) {
    auto label = engine::Label::createWithSystemFont(text, font, size, {width, 0},
                                                     engine::TextHAlignment::CENTER);
    if (label) {
        label->setTextColor(kText);
        // Anchored at the middle of the top edge, so that the caller can stack texts downwards
        // from a y position.
        label->setAnchorPoint({0.5f, 1});
    }
    return label;
}

}  // namespace

// Returns null when the node, the dimming layer or a button's caption cannot be created.
engine::RefPtr<AlertView> AlertView::create(const DesktopAlert& alert, float scaledpi,
                                            Answer answer) {
    auto view = engine::adoptRef(new AlertView());
    return view->initWithAlert(alert, scaledpi, std::move(answer)) ? view : nullptr;
}

bool AlertView::initWithAlert(const DesktopAlert& alert, float scaledpi, Answer answer) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Node::init()) {
        return false;
    }
    // A scale of zero or below would collapse or invert every size, so it falls back to 1.
    scaledpi_ = scaledpi > 0 ? scaledpi : 1;
    answer_ = std::move(answer);
    const float s = scaledpi_;
    const engine::Size visible = engine::Director::getInstance().getVisibleSize();
    setContentSize(visible);
    auto dim = engine::LayerColor::create(kDim, visible.width, visible.height);
    if (!dim) {
        return false;
    }
    addChild(dim, 0);

    // At a scale of 1, a visible width of 800 gives a panel of 688, while 1200 would give 1032 and
    // is held to 1000.
    const float width = std::min(visible.width * kPanelShare, kMaxPanelWidth * s);
    const float inner = width - 2 * kPadding * s;
    auto title = alert.title.empty()
                     ? nullptr
                     : makeLabel(alert.title, "SegoeUI-Bold", kTitleSize * s, inner);
    auto message =
        alert.message.empty() ? nullptr : makeLabel(alert.message, "SegoeUI", kTextSize * s, inner);
    const float titleHeight = title ? title->getContentSize().height : 0;
    const float messageHeight = message ? message->getContentSize().height : 0;
    // The gap separates two texts, so it is left out when either is missing.
    const float gap = title && message ? kTitleGap * s : 0;
    const float left = (visible.width - width) / 2;
    // Buttons first, from a provisional bottom of 0, to learn their height.
    const float buttonsHeight = layOutButtons(alert, left + kPadding * s, inner, 0);
    const float buttonsGap = buttonsHeight > 0 ? kButtonsGap * s : 0;
    // For example, at a scale of 1 a title 50 high, a message 100 high and one row of buttons give
    // 112 + 50 + 28 + 100 + 56 + 110 = 456.
    const float height =
        2 * kPadding * s + titleHeight + gap + messageHeight + buttonsGap + buttonsHeight;
    // Centred vertically; a panel taller than the screen stands on the bottom edge and runs over
    // the top.
    const float bottom = std::max(0.0f, (visible.height - height) / 2);
    panel_ = {{left, bottom}, {width, height}};
    // Moves the buttons from their provisional bottom of 0 to just above the panel's lower
    // padding. This must come before they are painted and their captions placed.
    for (ButtonArea& button : buttons_) {
        button.rect.origin.y += bottom + kPadding * s;
    }

    auto panel = engine::DrawNode::create();
    panel->drawSolidPoly(roundedRect(panel_, kCorner * s), engine::Color4F(kWhite));
    // Draw order: dimming 0, panel 1, texts and button shapes 2, button captions 3.
    addChild(panel, 1);
    float y = bottom + height - kPadding * s;
    const float centre = visible.width / 2;
    if (title) {
        title->setPosition(centre, y);
        addChild(title, 2);
        y -= titleHeight + gap;
    }
    if (message) {
        message->setPosition(centre, y);
        addChild(message, 2);
    }
    for (ButtonArea& button : buttons_) {
        // The shape has to exist before `paintButton`, which draws into it.
        button.shape = engine::DrawNode::create();
        addChild(button.shape, 2);
        paintButton(button, false);
        const std::string& caption = alert.captions[static_cast<size_t>(button.place - 1)];
        auto label = engine::Label::createWithSystemFont(caption, "SegoeUI", kTextSize * s);
        if (!label) {
            return false;
        }
        label->setTextColor(button.place == 2 ? kWhite : kBlue);
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(button.rect.getMidX(), button.rect.getMidY());
        addChild(label, 3);
    }

    listener_ = engine::TouchListenerOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](const engine::Touch& touch) {
        const ButtonArea* button = buttonAt(touch.getLocation());
        // Places start at 1, so 0 matches no button: a touch that begins outside the buttons
        // cannot press one by sliding onto it.
        pressedPlace_ = button ? button->place : 0;
        if (button) {
            paintButton(*button, true);
        }
        return true;  // every touch is the alert's while it is shown
    };
    listener_->onTouchMoved = [this](const engine::Touch& touch) {
        // The held button is highlighted only while the finger is over it, and lights up again
        // when the finger returns. `buttonAt` returns an address inside `buttons_`, so the vector
        // must not change once the listener is active.
        for (const ButtonArea& button : buttons_) {
            paintButton(button,
                        button.place == pressedPlace_ && buttonAt(touch.getLocation()) == &button);
        }
    };
    listener_->onTouchEnded = [this](const engine::Touch& touch) {
        const ButtonArea* button = buttonAt(touch.getLocation());
        // Copied and reset first, because `press` may release the last reference to the view;
        // nothing of the view is touched after it.
        const int held = pressedPlace_;
        pressedPlace_ = 0;
        if (button && button->place == held) {
            press(held);
        } else {
            for (const ButtonArea& other : buttons_) {
                paintButton(other, false);
            }
        }
    };
    listener_->onTouchCancelled = [this](const engine::Touch&) {
        pressedPlace_ = 0;
        for (const ButtonArea& button : buttons_) {
            paintButton(button, false);
        }
    };
    engine::Director::getInstance().getEventDispatcher().addListener(listener_, this);
    return true;
}

float AlertView::layOutButtons(const DesktopAlert& alert, float left, float width, float bottom) {
    const float s = scaledpi_;
    // Positive on the right, then negative, neutral on the left, as dialogs place them.
    std::vector<int> places;
    // Left to right in a row; the same order read from the bottom up when stacked.
    for (int place : {3, 1, 2}) {
        if (!alert.captions[static_cast<size_t>(place - 1)].empty()) {
            places.push_back(place);
        }
    }
    if (places.empty()) {
        // Returning here also keeps `places.size() - 1` below from wrapping around.
        return 0;
    }
    std::vector<float> widths;
    float row = 0;
    for (int place : places) {
        auto measure = engine::Label::createWithSystemFont(
            alert.captions[static_cast<size_t>(place - 1)], "SegoeUI", kTextSize * s);
        const float captionWidth = measure ? measure->getContentSize().width : 0;
        // A caption 100 wide needs 212 with its margins at a scale of 1, and so gets the minimum
        // of 240.
        widths.push_back(std::max(captionWidth + 2 * kButtonMargin * s, kButtonMinWidth * s));
        row += widths.back();
    }
    row += kButtonSpacing * s * static_cast<float>(places.size() - 1);
    const float height = kButtonHeight * s;
    // With 888 available, two buttons of 240 and the 28 between them take 508. The remaining 380
    // gives each 190 more, so 430 + 28 + 430 fills the width exactly.
    if (row <= width) {
        // One row, shared out over the panel's width.
        const float grow = (width - row) / static_cast<float>(places.size());
        float x = left;
        for (size_t i = 0; i < places.size(); ++i) {
            const float w = widths[i] + grow;
            buttons_.push_back({places[i], {{x, bottom}, {w, height}}, nullptr});
            x += w + kButtonSpacing * s;
        }
        return height;
    }
    // Too wide for one row: stacked, the positive caption on top.
    float y = bottom;
    // The y axis points up, so the last place in the list, the positive one, ends on top.
    for (int place : places) {
        buttons_.push_back({place, {{left, y}, {width, height}}, nullptr});
        y += height + kButtonSpacing * s;
    }
    // Takes off the spacing added after the last button: two stacked buttons take 110 + 28 + 110 =
    // 248 at a scale of 1.
    return y - kButtonSpacing * s - bottom;
}

void AlertView::paintButton(const ButtonArea& button, bool pressed) const {
    const float radius = button.rect.size.height / 2;
    const auto outline = roundedRect(button.rect, radius);
    // Without clearing, each repaint would add to the shapes already drawn.
    button.shape->clear();
    if (button.place == 2) {
        button.shape->drawSolidPoly(outline, engine::Color4F(pressed ? kBluePressed : kBlue));
    } else {
        button.shape->drawPolygon(outline, engine::Color4F(pressed ? kPressedFill : kWhite),
                                  kOutline * scaledpi_, engine::Color4F(kBlue));
    }
}

const AlertView::ButtonArea* AlertView::buttonAt(const engine::Vec2& worldPoint) const {
    // Touches arrive in world space, while the button rectangles are in node space.
    const engine::Vec2 local = convertToNodeSpace(worldPoint);
    for (const ButtonArea& button : buttons_) {
        if (button.rect.containsPoint(local)) {
            return &button;
        }
    }
    return nullptr;
}

bool AlertView::pressKey(Key key) {
    // A lone button answers to either key whatever its place. With several, a key whose caption is
    // empty does nothing: Back returns false when only places 2 and 3 have buttons.
    if (buttons_.size() == 1) {
        return press(buttons_.front().place);
    }
    return press(key == Key::Back ? 1 : 2);
}

bool AlertView::press(int place) {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                    [place](const ButtonArea& b) { return b.place == place; });
    if (found == buttons_.end() || answered_) {
        return false;
    }
    // Set before the callback runs, so that a second press, even one made from inside `answer_`,
    // returns false.
    answered_ = true;
    // Removal from the parent may drop the last other reference, and `answer_` is still needed
    // after it.
    engine::RefPtr<AlertView> keepAlive(this);
    engine::Director::getInstance().getEventDispatcher().removeListener(listener_.get());
    removeFromParent();
    if (answer_) {
        // Called last, when the view has already left the scene and stopped taking touches.
        answer_(place);
    }
    return true;
}

engine::Rect AlertView::panelWorldRect() const {
    const engine::Vec2 origin = convertToWorldSpace(panel_.origin);
    return {origin, panel_.size * getScale()};
}

engine::Rect AlertView::buttonWorldRect(int place) const {
    for (const ButtonArea& button : buttons_) {
        if (button.place == place) {
            return {convertToWorldSpace(button.rect.origin), button.rect.size * getScale()};
        }
    }
    return {};
}

}  // namespace host
