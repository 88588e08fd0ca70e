/*
 * Gives a container widget an optional colour or gradient layer and an optional image above it.
 * The colour setters store their value and call updateBackground, which creates, updates or
 * removes the layers to match colorType_. Values set for a type not in use are kept until that
 * type is chosen.
 */
#include "engine/widgets/Layout.h"

namespace engine {

namespace {
// Backgrounds draw under every child.
constexpr int kColorZ = -1000;
// One above the colour layer, so the image covers it.
constexpr int kImageZ = -999;
}  // namespace

RefPtr<Layout> Layout::create() {
    auto layout = adoptRef(new Layout());
    return layout->init() ? layout : nullptr;
}

bool Layout::init() {
    return Widget::init();
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    colorType_ = type;
    updateBackground();
}

void Layout::setBackGroundColor(const Color3B& color) {
    color_ = color;
    updateBackground();
}

void Layout::setBackGroundColor(const Color3B& start, const Color3B& end) {
    startColor_ = start;
    endColor_ = end;
    updateBackground();
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    colorOpacity_ = opacity;
    updateBackground();
}

void Layout::setBackGroundColorVector(const Vec2& direction) {
    direction_ = direction;
    updateBackground();
}

void Layout::setBackGroundImage(const std::string& name) {
    // The old image goes first, so a name that cannot be loaded leaves the layout with no image.
    removeBackGroundImage();
    image_ = Scale9Sprite::create(name);
    if (!image_) {
        return;
    }
    image_->setScale9Enabled(imageScale9_);
    image_->setAnchorPoint({0, 0});
    addChild(image_, kImageZ);
    updateBackground();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    // Remembered so that an image set later gets the same mode.
    imageScale9_ = enabled;
    if (image_) {
        image_->setScale9Enabled(enabled);
    }
}

void Layout::setBackGroundImageCapInsets(const Rect& insets) {
    if (image_) {
        image_->setCapInsets(insets);
    }
}

void Layout::removeBackGroundImage() {
    if (image_) {
        image_->removeFromParent();
        image_ = nullptr;
    }
}

void Layout::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    updateBackground();
    // Called last, when the content size and the background already have the new value.
    onSizeChanged();
}

// Safe to repeat: a layer is made only if absent, and a change of type removes the one no longer
// wanted.
void Layout::updateBackground() {
    const Size& size = getContentSize();
    if (colorType_ == BackGroundColorType::SOLID) {
        if (!solid_) {
            solid_ = LayerColor::create();
            addChild(solid_, kColorZ);
        }
        solid_->setColor(color_);
        solid_->setOpacity(colorOpacity_);
        solid_->setContentSize(size);
    } else if (solid_) {
        solid_->removeFromParent();
        solid_ = nullptr;
    }
    if (colorType_ == BackGroundColorType::GRADIENT) {
        if (!gradient_) {
            gradient_ = LayerGradient::create();
            addChild(gradient_, kColorZ);
        }
        // Both ends are opaque here; the transparency comes from colorOpacity_ for the whole
        // layer.
        gradient_->setStartColor({startColor_, 255});
        gradient_->setEndColor({endColor_, 255});
        gradient_->setVector(direction_);
        gradient_->setOpacity(colorOpacity_);
        gradient_->setContentSize(size);
    } else if (gradient_) {
        gradient_->removeFromParent();
        gradient_ = nullptr;
    }
    if (image_) {
        image_->setContentSize(size);
    }
}

}  // namespace engine
