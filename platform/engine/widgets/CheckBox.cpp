/*
 * Builds a two-state widget from background pictures at z 0 and cross pictures at z 1. Loading or
 * resizing goes through layoutPictures, which fits the pictures to the content size and then calls
 * onPressStateChanged to choose what is visible. A tap flips selected_ through setSelected and
 * then calls the listener, while code that calls setSelected directly changes only the look.
 */
#include "engine/widgets/CheckBox.h"

namespace engine {

RefPtr<CheckBox> CheckBox::create() {
    auto box = adoptRef(new CheckBox());
    return box->init() ? box : nullptr;
}

RefPtr<CheckBox> CheckBox::create(const std::string& background, const std::string& cross,
                                  TextureResType type) {
    return create(background, "", cross, "", "", type);
}

RefPtr<CheckBox> CheckBox::create(const std::string& background,
                                  const std::string& backgroundSelected, const std::string& cross,
                                  const std::string& backgroundDisabled,
                                  const std::string& crossDisabled, TextureResType type) {
    auto box = create();
    if (box) {
        box->loadTextures(background, backgroundSelected, cross, backgroundDisabled, crossDisabled,
                          type);
    }
    return box;
}

bool CheckBox::init() {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    setTouchEnabled(true);
    return true;
}

// Adds the picture as a child straight away and returns a reference for the matching field. Scale9
// is turned off, so the whole picture stretches with the box.
RefPtr<Scale9Sprite> CheckBox::load(const std::string& name, TextureResType type, int z) {
    RefPtr<Scale9Sprite> picture = loadWidgetPicture(name, type);
    if (picture) {
        picture->setScale9Enabled(false);
        addChild(picture, z);
    }
    return picture;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType type) {
    // Clears all five slots first, so a picture that fails to load leaves its slot empty instead
    // of keeping the old one.
    for (auto* picture :
         {&background_, &backgroundSelected_, &cross_, &backgroundDisabled_, &crossDisabled_}) {
        if (*picture) {
            (*picture)->removeFromParent();
            *picture = nullptr;
        }
    }
    background_ = load(background, type, 0);
    backgroundSelected_ = load(backgroundSelected, type, 0);
    backgroundDisabled_ = load(backgroundDisabled, type, 0);
    cross_ = load(cross, type, 1);
    crossDisabled_ = load(crossDisabled, type, 1);
    if (background_ && !customSize_) {
        // Goes past CheckBox's own setContentSize, which would set customSize_ and lay out the
        // pictures an extra time.
        Widget::setContentSize(background_->getOriginalSize());
    }
    layoutPictures();
}

void CheckBox::setContentSize(const Size& size) {
    customSize_ = true;
    Widget::setContentSize(size);
    layoutPictures();
}

void CheckBox::setSelected(bool selected) {
    selected_ = selected;
    onPressStateChanged();
}

void CheckBox::layoutPictures() {
    const Size& size = getContentSize();
    for (Scale9Sprite* picture : {background_.get(), backgroundSelected_.get(), cross_.get(),
                                  backgroundDisabled_.get(), crossDisabled_.get()}) {
        if (picture) {
            picture->setContentSize(size);
            picture->setPosition(size.width / 2, size.height / 2);
        }
    }
    onPressStateChanged();
}

// Chooses one background and one cross separately, then hides the others. For example, a disabled
// box with only a disabled cross keeps its usual background but shows that cross if selected. When
// selected_ is false both crosses are hidden.
void CheckBox::onPressStateChanged() {
    const bool disabled = !isEnabled();
    Scale9Sprite* back = background_.get();
    if (disabled && backgroundDisabled_) {
        back = backgroundDisabled_.get();
    } else if (isHighlighted() && backgroundSelected_) {
        back = backgroundSelected_.get();
    }
    Scale9Sprite* cross = disabled && crossDisabled_ ? crossDisabled_.get() : cross_.get();
    for (Scale9Sprite* picture :
         {background_.get(), backgroundSelected_.get(), backgroundDisabled_.get()}) {
        if (picture) {
            picture->setVisible(picture == back);
        }
    }
    for (Scale9Sprite* picture : {cross_.get(), crossDisabled_.get()}) {
        if (picture) {
            picture->setVisible(selected_ && picture == cross);
        }
    }
}

void CheckBox::onTouchEnded(const Touch& touch) {
    // Read before the base class handles the end of the touch, so the tap is judged by the state
    // the touch had until now.
    const bool click = isHighlighted() && isEnabled();
    // The listener may drop the last outside reference to this box, and the base class call below
    // still needs it.
    RefPtr<CheckBox> keepAlive(this);
    if (click) {
        setSelected(!selected_);
        if (eventCallback_) {
            eventCallback_(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
        }
    }
    Widget::onTouchEnded(touch);
}

}  // namespace engine
