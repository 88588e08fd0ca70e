/*
 * Builds a pressable widget from up to three stacked pictures and a title label, with at most one
 * picture visible at a time. Loading a picture swaps out the old child and runs layoutChildren,
 * which sizes and centres the pictures and ends in onPressStateChanged. That method picks the
 * visible picture, its tint and the zoom from the current enabled and highlighted state. init has
 * to succeed before the other methods are used, because the title it creates is used without a
 * null check.
 */
#include "engine/widgets/Button.h"

namespace engine {

namespace {
constexpr int kPictureZ = -1;
constexpr int kTitleZ = 1;
}  // namespace

RefPtr<Button> Button::create() {
    auto button = adoptRef(new Button());
    return button->init() ? button : nullptr;
}

RefPtr<Button> Button::create(const std::string& normal, const std::string& pressed,
                              const std::string& disabled, TextureResType type) {
    auto button = create();
    if (button) {
        button->loadTextures(normal, pressed, disabled, type);
    }
    return button;
}

bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    setTouchEnabled(true);
    title_ = Label::createWithSystemFont("", "SegoeUI", 24);
    addChild(title_, kTitleZ);
    return true;
}

// Applies the stored scale9 flag and cap insets, so those setters also count for pictures loaded
// after them. A null result is passed on, and the callers treat it as no picture for that state.
RefPtr<Scale9Sprite> Button::load(const std::string& name, TextureResType type) const {
    RefPtr<Scale9Sprite> picture = loadWidgetPicture(name, type);
    if (picture) {
        picture->setScale9Enabled(scale9_);
        picture->setCapInsets(capInsets_);
    }
    return picture;
}

void Button::place(Scale9Sprite* picture) {
    if (picture) {
        addChild(RefPtr<Node>(picture), kPictureZ);
    }
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    if (normal_) {
        normal_->removeFromParent();
    }
    normal_ = load(name, type);
    place(normal_.get());
    // Calls the Node version on purpose: Button's own setContentSize would set customSize_, and
    // later normal pictures could then no longer change the size.
    if (normal_ && !customSize_) {
        Node::setContentSize(normal_->getOriginalSize());
    }
    layoutChildren();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    if (pressed_) {
        pressed_->removeFromParent();
    }
    pressed_ = load(name, type);
    place(pressed_.get());
    layoutChildren();
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    if (disabled_) {
        disabled_->removeFromParent();
    }
    disabled_ = load(name, type);
    place(disabled_.get());
    layoutChildren();
}

void Button::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    for (Scale9Sprite* picture : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (picture) {
            picture->setScale9Enabled(enabled);
        }
    }
}

void Button::setCapInsets(const Rect& insets) {
    capInsets_ = insets;
    for (Scale9Sprite* picture : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (picture) {
            picture->setCapInsets(insets);
        }
    }
}

void Button::setTitleText(const std::string& text) {
    title_->setString(text);
    layoutChildren();
}

void Button::setTitleFontName(const std::string& font) {
    title_->setSystemFontName(font);
    layoutChildren();
}

void Button::setTitleFontSize(float size) {
    title_->setSystemFontSize(size);
    layoutChildren();
}

void Button::setBright(bool bright) {
    bright_ = bright;
    onPressStateChanged();
}

void Button::setContentSize(const Size& size) {
    customSize_ = true;
    Node::setContentSize(size);
    layoutChildren();
}

// The disabled picture wins over the pressed one. A disabled button without a disabled picture can
// still show the pressed one while highlighted. The result is null when the choice falls to a
// normal picture that is not loaded.
Scale9Sprite* Button::getRendererShown() const {
    if (!isEnabled() && disabled_) {
        return disabled_.get();
    }
    if (isHighlighted() && pressed_) {
        return pressed_.get();
    }
    return normal_.get();
}

void Button::layoutChildren() {
    const Size& size = getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    for (Scale9Sprite* picture : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (picture) {
            picture->setContentSize(size);
            picture->setPosition(centre);
        }
    }
    title_->setPosition(centre);
    // Runs last so that a newly loaded picture is at once shown or hidden to match the current
    // state.
    onPressStateChanged();
}

void Button::onPressStateChanged() {
    Scale9Sprite* shown = getRendererShown();
    for (Scale9Sprite* picture : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (picture) {
            picture->setVisible(picture == shown);
        }
    }
    // Without a disabled picture a disabled button looks dimmed.
    if (shown) {
        const bool dim = !isEnabled() && !disabled_ && bright_;
        // White undoes an earlier dimming, since the same picture is shown again once the button
        // is enabled.
        shown->setColor(dim ? Color3B(160, 160, 160) : Color3B::white());
    }
    // With the default zoom scale of 0.1 a highlighted button is drawn at 1.1, otherwise at 1.
    const float zoom = isHighlighted() && zoomOnPress_ ? 1 + zoomScale_ : 1;
    if (shown) {
        shown->setScale(zoom);
    }
    title_->setScale(zoom);
}

}  // namespace engine
