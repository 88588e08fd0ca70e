/*
 * Builds two kinds of widget for title bars, a title label fitted to its space and a square icon
 * button, and keeps no state between calls. Neither is attached to a parent here, so the caller
 * places and adds what it gets.
 */
#include "app/TitleBarParts.h"

#include "app/ScreenConfig.h"
#include "engine/render/Sprite.h"

namespace title_bar {

namespace {

constexpr float kTitleFontSize = 65;
constexpr float kSmallestFontSize = 1;

}  // namespace

engine::RefPtr<engine::Label> createTitle(const std::string& title, const engine::Color3B& color,
                                          float freeWidth, float maxHeight) {
    auto label = engine::Label::createWithSystemFont(title, "SegoeUI",
                                                     kTitleFontSize * ScreenConfig::getScaledpi());
    label->setTextColor(engine::Color4B(color, 255));
    label->setHorizontalAlignment(engine::TextHAlignment::CENTER);
    label->setAnchorPoint({0.5f, 0.5f});
    // A `freeWidth` of 0 or less turns fitting off, and a title that fits on one line keeps its
    // full size whatever its height.
    if (freeWidth > 0 && label->getContentSize().width > freeWidth) {
        label->setDimensions(freeWidth, 0);
        // The height is measured again after each step, as a smaller font can also need fewer
        // lines. At size 1.5 the loop stops even if the text is still too high, since 0.5 would be
        // below 1.
        while (maxHeight > 0 && label->getContentSize().height > maxHeight &&
               label->getSystemFontSize() - 1 >= kSmallestFontSize) {
            label->setSystemFontSize(label->getSystemFontSize() - 1);
        }
    }
    return label;
}

engine::RefPtr<engine::Layout> createIconButton(float side, const std::string& icon,
                                                float iconWidthShare, std::function<void()> onTap) {
    auto button = engine::Layout::create();
    button->setContentSize({side, side});
    button->setTouchEnabled(true);
    button->setSwallowTouches(true);
    if (auto picture = engine::Sprite::create(icon)) {
        const float width = picture->getContentSize().width;
        if (width > 0) {
            // A side of 120, a share of 0.5 and a picture 40 wide give a scale of 1.5.
            picture->setScale(side * iconWidthShare / width);
        }
        picture->setPosition(side / 2, side / 2);
        button->addChild(picture);
    }
    button->addClickEventListener([onTap = std::move(onTap)](engine::Ref*) {
        // Calling an empty std::function throws, so a button made without an action just ignores
        // the tap.
        if (onTap) {
            onTap();
        }
    });
    return button;
}

}  // namespace title_bar
