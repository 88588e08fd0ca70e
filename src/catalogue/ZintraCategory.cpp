/*
 * Lays out a theme card from scaled picture layers and shows the user's share of finished entries
 * on it. create runs initUI, which works out percent and cardHeight; setNmbr reads both and so
 * comes after it. Touches reach touchEventCallback only once addTouchEventListener has been
 * called; it flashes the overlay and then passes the event on to the caller's handler.
 */
#include "catalogue/ZintraCategory.h"

#include "app/ScreenConfig.h"
#include "catalogue/CataloguePictures.h"
#include "engine/actions/NodeActions.h"
#include "progress/LessonHelper.h"
#include "ui/Ovalprogress.h"

namespace {

// Out of 255, so the flash is a faint tint of about 8 %.
constexpr uint8_t kFlashOpacity = 20;
constexpr float kFlashSeconds = 1.5f;
constexpr int kBadgeZ = 10;
// The donut shares its position with the theme icon and has to be drawn above it.
constexpr int kOvalZ = 100;

// A picture scaled uniformly to `width`, anchored at its bottom-left corner.
engine::RefPtr<engine::Sprite> widePicture(const std::string& name, float width) {
    auto picture = engine::Sprite::create(name);
    if (picture) {
        picture->setAnchorPoint({0, 0});
        // A picture 540 wide on a screen 1080 wide gets scale 2. The content size stays unscaled,
        // so callers multiply the height by getScaleY.
        picture->setScale(width / picture->getContentSize().width);
    }
    return picture;
}

engine::RefPtr<engine::Label> cardText(const std::string& text, float fontSize,
                                       const engine::Color4B& colour, float wrapWidth) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", fontSize, {wrapWidth, 0});
    label->setTextColor(colour);
    // Anchored at the top left, so a text that wraps grows downwards from its position.
    label->setAnchorPoint({0, 1});
    return label;
}

}  // namespace

engine::RefPtr<ZintraCategory> ZintraCategory::create(const std::string& title, int entries,
                                                      float finished, const std::string& caption,
                                                      int n) {
    engine::RefPtr<ZintraCategory> card = engine::adoptRef(new ZintraCategory());
    if (!card->init() || !card->initUI(title, entries, finished, caption, n)) {
        return nullptr;
    }
    return card;
}

bool ZintraCategory::initUI(const std::string& title, int entries, float finished,
                            const std::string& caption, int n) {
    const float width = ScreenConfig::getScreenSize().width;
    const float scaledpi = ScreenConfig::getScaledpi();
    // 3 of 4 gives 75. A theme without entries gets -1, which avoids the division by zero and
    // keeps setNmbr from drawing a donut.
    percent = entries > 0 ? finished / static_cast<float>(entries) * 100 : -1;

    lowerBand = widePicture("pic_area2.png", width);
    auto frame = widePicture("pic_area.png", width);
    // These two pictures are required because their heights make up the card's; create returns
    // null without them. The theme picture and the overlay are optional.
    if (!lowerBand || !frame) {
        return false;
    }
    const float band = lowerBand->getContentSize().height * lowerBand->getScaleY();
    const float frameHeight = frame->getContentSize().height * frame->getScaleY();
    cardHeight = frameHeight + band;

    loadTextures("res/alphaPixel.png", "res/alphaPixel.png", "");
    setScale9Enabled(true);
    setPressedActionEnabled(false);
    setContentSize({width, cardHeight});
    setTag(n);
    // The card covers the full width, so it lets touches through for a scrolling parent to follow
    // a drag.
    setSwallowTouches(false);

    lowerBand->setPosition(0, 0);
    addChild(lowerBand);
    frame->setPosition(0, band);
    addChild(frame);

    auto picture = catalogue_pictures::createThemePicture(LessonHelper::getCurrentCourseKEY(), n);
    if (picture) {
        picture->setAnchorPoint({0.5f, 0});
        picture->setScale(width / picture->getContentSize().width);
        picture->setPosition(width / 2, band);
        picture->setName("theme_picture");
        // Order -1 puts the picture behind the frame, whose lower edge also stands on the band.
        addChild(picture, -1);
    }
    overlay = engine::Scale9Sprite::create("res/grey.png");
    if (overlay) {
        overlay->setScale9Enabled(true);
        overlay->setContentSize({width, frameHeight});
        overlay->setAnchorPoint({0.5f, 0});
        overlay->setPosition(width / 2, band);
        overlay->setOpacity(0);
        overlay->setName("overlay");
        // Same order as the picture but added later, so the tint lies over the picture and under
        // the frame and texts. It stays invisible until a touch.
        addChild(overlay, -1);
    }

    auto titleLabel = cardText(title, 70 * 0.9f * scaledpi, {50, 50, 50, 255}, width - 300);
    // Replaces the size given to cardText: 70 × 0.9 × 0.9 = 56.7 instead of 63, before scaledpi.
    titleLabel->setSystemFontSize(70 * 0.9f * 0.9f * scaledpi);
    titleLabel->setPosition(100, 250);
    titleLabel->setName("title");
    addChild(titleLabel);
    auto captionLabel = cardText(caption, 50 * 0.85f * scaledpi, {150, 150, 150, 255}, width - 300);
    captionLabel->setPosition(100, 156);
    captionLabel->setName("caption");
    addChild(captionLabel);
    return true;
}

void ZintraCategory::setNmbr(int number) {
    badgeNumber = number;
    const float width = getContentSize().width;
    const float scaledpi = ScreenConfig::getScaledpi();
    const float band = lowerBand->getContentSize().height * lowerBand->getScaleY();
    // Centred in the band's height, and 30 plus half a band from the right edge: width 1080 and
    // band 200 give (950, 100).
    const engine::Vec2 iconPosition(width - band / 2 - 30, band / 2);

    // Clearing the earlier parts by name lets the number be set again; the old number goes with
    // its badge.
    removeChildByName("theme_icon");
    removeChildByName("badge");
    removeChildByName("share");
    if (auto icon = engine::Sprite::create("category_unlock.png")) {
        icon->setPosition(iconPosition);
        icon->setScale(scaledpi);
        icon->setName("theme_icon");
        addChild(icon, kBadgeZ);
    }
    if (auto badge = engine::Sprite::create("bueOval.png")) {
        badge->setPosition(160, cardHeight - 120);
        badge->setScale(1.2f * scaledpi);
        badge->setName("badge");
        addChild(badge, kBadgeZ);
        numberLabel = engine::Label::createWithSystemFont(std::to_string(number), "SegoeUI", 50);
        numberLabel->setTextColor({255, 255, 255, 255});
        numberLabel->setPosition(badge->getContentSize().width / 2,
                                 badge->getContentSize().height / 2 + 3);
        numberLabel->setName("number");
        // As a child of the badge the number uses the badge's coordinates and is scaled with it.
        badge->addChild(numberLabel);
    }
    // 98.5 draws a donut showing 98, since the cast cuts the fraction off; 99 and -1 leave the
    // plain icon.
    if (percent >= 0 && percent < 99) {
        if (auto oval = Ovalprogress::create()) {
            oval->setpercents(static_cast<int>(percent));
            oval->setPosition(iconPosition);
            oval->setName("share");
            addChild(oval, kOvalZ);
        }
    }
}

void ZintraCategory::addTouchEventListener(TouchCallback callback) {
    listener = std::move(callback);
    // The button holds only this wrapper, so the flash runs before whatever handler is stored in
    // listener.
    Button::addTouchEventListener([this](engine::Ref* sender, TouchEventType eventType) {
        touchEventCallback(sender, eventType);
    });
}

void ZintraCategory::touchEventCallback(engine::Ref* sender, TouchEventType eventType) {
    if (eventType == TouchEventType::BEGAN && overlay) {
        // Without this, the fade of an earlier touch would go on lowering the opacity of the new
        // flash.
        overlay->stopAllActions();
        overlay->setOpacity(kFlashOpacity);
        overlay->runAction(engine::FadeTo::create(kFlashSeconds, 0));
    }
    if (listener) {
        listener(sender, eventType);
    }
}
