/*
 * Shows the filled share of one picture by reshaping a single child sprite. Every setter stores
 * its value and ends in layoutBar(), which works out the visible rectangle from the percent and
 * the direction, then stretches or cuts the picture to fit it. Until loadTexture() has supplied a
 * picture, layoutBar() returns early, so the other setters may be called before it in any order.
 */
#include "engine/widgets/LoadingBar.h"

#include <algorithm>

#include "engine/render/SpriteFrameCache.h"

namespace engine {

RefPtr<LoadingBar> LoadingBar::create() {
    auto bar = adoptRef(new LoadingBar());
    return bar->init() ? bar : nullptr;
}

RefPtr<LoadingBar> LoadingBar::create(const std::string& texture, float percent,
                                      TextureResType type) {
    auto bar = create();
    if (bar) {
        bar->loadTexture(texture, type);
        bar->setPercent(percent);
    }
    return bar;
}

bool LoadingBar::init() {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    bar_ = Scale9Sprite::create();
    bar_->setAnchorPoint({0, 0});
    addChild(bar_);
    return true;
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType type) {
    RefPtr<Scale9Sprite> picture = loadWidgetPicture(texture, type);
    // A picture that fails to load leaves the previous one and its layout in place.
    if (!picture) {
        return;
    }
    full_ = picture->getSpriteFrame();
    if (!customSize_) {
        // Calls the base version because this class's own setContentSize() would set customSize_
        // and stop later pictures from setting the size.
        Widget::setContentSize(full_->getOriginalSize());
    }
    layoutBar();
}

void LoadingBar::setPercent(float percent) {
    percent_ = std::clamp(percent, 0.0f, 100.0f);
    layoutBar();
}

void LoadingBar::setDirection(Direction direction) {
    direction_ = direction;
    layoutBar();
}

void LoadingBar::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    layoutBar();
}

void LoadingBar::setCapInsets(const Rect& insets) {
    bar_->setCapInsets(insets);
    layoutBar();
}

void LoadingBar::setContentSize(const Size& size) {
    customSize_ = true;
    Widget::setContentSize(size);
    layoutBar();
}

// At 25 percent of a 200 wide bar the width is 50, with x at 0 for LEFT and 150 for RIGHT.
Rect LoadingBar::getShownRect() const {
    const Size& size = getContentSize();
    const float width = size.width * percent_ / 100;
    const float x = direction_ == Direction::LEFT ? 0 : size.width - width;
    return {x, 0, width, size.height};
}

void LoadingBar::layoutBar() {
    if (!full_) {
        return;
    }
    const Rect shown = getShownRect();
    bar_->setVisible(shown.size.width > 0);
    if (scale9_) {
        bar_->setSpriteFrame(full_);
        bar_->setScale9Enabled(true);
    } else {
        // The cut part of the picture, stretched to the bar's height.
        const Rect& whole = full_->getRect();
        const float part = whole.size.width * percent_ / 100;
        const float x = direction_ == Direction::LEFT ? whole.getMinX() : whole.getMaxX() - part;
        // A zero wide frame is not built; the bar was already hidden above and keeps its former
        // frame.
        if (part > 0) {
            bar_->setSpriteFrame(SpriteFrame::create(
                full_->getTexture(), Rect(x, whole.origin.y, part, whole.size.height)));
        }
        bar_->setScale9Enabled(false);
    }
    bar_->setContentSize(shown.size);
    bar_->setPosition(shown.origin);
}

}  // namespace engine
