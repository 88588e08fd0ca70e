/*
 * Draws one tile, decides whether it fits a slot and plays its animations. initWithPhrases builds
 * either a picture or a title over a stretchable background, and layout sizes all parts to the
 * title. The phrases member is both what isRight compares and what disable shows, so setAnswer has
 * to run before disable if the text of the slot is to appear. The flag set by processtitle changes
 * the behaviour of isRight and disable as well as the title.
 */
#include "training/ZintraSpriteDrag.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "media/ImageHelper.h"

namespace {

// The stacking order is placed cover, red cover, then the title at kRedZ + 1, so the word stays
// readable under either cover.
constexpr int kCoverZ = 5;
constexpr int kRedZ = 6;
const engine::Color4B kTitleColour{50, 50, 50, 255};
const engine::Color4B kPlacedColour{0, 0, 0, 255};

float titleSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f * 1.1f;
}

}  // namespace

engine::RefPtr<ZintraSpriteDrag> ZintraSpriteDrag::create(const Phrases& phrases, int lessonId) {
    engine::RefPtr<ZintraSpriteDrag> tile = engine::adoptRef(new ZintraSpriteDrag());
    return tile->initWithPhrases(phrases, lessonId) ? tile : nullptr;
}

float ZintraSpriteDrag::tileHeight() {
    return 125 * ScreenConfig::getScaledpi();
}

std::string ZintraSpriteDrag::normalize(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Bytes outside ASCII pass through unchanged; in UTF-8 no part of a longer character can
        // equal one of these marks or letters, so Cyrillic text stays intact.
        if (c == ',' || c == '.' || c == '!' || c == '?') {
            continue;
        }
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

bool ZintraSpriteDrag::initWithPhrases(const Phrases& tilePhrases, int lessonId) {
    if (!Node::init()) {
        return false;
    }
    phrases = tilePhrases;
    // The voice is kept apart from phrases so that a card can silence or change it without
    // touching what is compared.
    voice = tilePhrases.voice;
    background = engine::Scale9Sprite::create("Zintra/zintra.png");
    redCover = engine::Scale9Sprite::create("Zintra/zintra-red.png");
    if (!background || !redCover) {
        return false;
    }
    background->setAnchorPoint({0, 0});
    addChild(background);
    redCover->setAnchorPoint({0, 0});
    // The red cover is present from the start but invisible; wrong only fades it in and out.
    redCover->setOpacity(0);
    addChild(redCover, kRedZ);
    if (phrases.second.find("jpg") != std::string::npos) {
        picture = ImageHelper::getSpriteSync(lessonId, phrases.second);
        const float height = picture->getContentSize().height;
        // A picture of 800 by 1000 is scaled by 0.5 and shown as 400 by 500. A height of zero
        // would divide by zero, so the scale is then left alone.
        if (height > 0) {
            picture->setScale(kPictureHeight / height);
        }
        picture->setAnchorPoint({0, 0});
        addChild(picture);
        background->setVisible(false);
        // The content size ignores the scale, so the tile's own size has to be multiplied out;
        // otherwise the covers would not match the visible picture.
        const engine::Size size{picture->getContentSize().width * picture->getScaleX(),
                                picture->getContentSize().height * picture->getScaleY()};
        setContentSize(size);
        background->setContentSize(size);
        redCover->setContentSize(size);
        return true;
    }
    title = engine::Label::createWithSystemFont(phrases.second, "SegoeUI-Bold", titleSize());
    // A text that is not empty but measures no width was not drawn by the system font, so the
    // title is made again from the font file.
    if (!phrases.second.empty() && title->getContentSize().width <= 0) {
        title = engine::Label::createWithTTF(phrases.second, "fonts/font2b.ttf", titleSize());
    }
    title->setTextColor(kTitleColour);
    addChild(title, kRedZ + 1);
    layout(phrases.second);
    return true;
}

void ZintraSpriteDrag::layout(const std::string& text) {
    // Picture tiles have no title and keep the size given in initWithPhrases.
    if (!title) {
        return;
    }
    const float screenWidth = ScreenConfig::getScreenSize().width;
    // Drops any wrapping width left by an earlier call, so that the new text is measured on a
    // single line.
    title->setDimensions(0, 0);
    title->setString(text);
    // A title 60 wide would give 160 and is raised to 200. On a screen 1000 wide, a title of 850
    // gives 950, which is over the limit of 900, so it is wrapped at 800 and the tile may grow
    // taller.
    engine::Size size{std::max(title->getContentSize().width + 100, kMinWidth), tileHeight()};
    if (size.width > screenWidth - 100) {
        title->setDimensions(screenWidth - 200, 0);
        title->setHorizontalAlignment(engine::TextHAlignment::CENTER);
        size = {title->getContentSize().width + 100,
                std::max(title->getContentSize().height + 10, tileHeight())};
    }
    setContentSize(size);
    background->setContentSize(size);
    redCover->setContentSize(size);
    title->setPosition(size.width / 2 - 7, size.height / 2);
}

void ZintraSpriteDrag::processtitle() {
    showsAnswer = true;
    layout(normalize(phrases.second));
}

// Right when the tile is a right option of a choice; otherwise (both sides normalised for
// assembly tiles) when the expected texts are equal, or when the shown texts are equal and
// the expected ones are both empty or both given.
bool ZintraSpriteDrag::isRight(const Phrases& slotPhrases) const {
    if (isRightOption) {
        return true;
    }
    // An assembly tile expecting "Hello," fits a slot expecting "hello"; any other tile needs the
    // texts to be identical.
    auto shaped = [this](const std::string& text) { return showsAnswer ? normalize(text) : text; };
    if (shaped(phrases.first) == shaped(slotPhrases.first)) {
        return true;
    }
    // Tiles that look the same are interchangeable: one with first "a" and second "cat" fits a
    // slot with "b" and "cat". If just one of the two first texts is empty, the tile is refused.
    return shaped(phrases.second) == shaped(slotPhrases.second) &&
           phrases.first.empty() == slotPhrases.first.empty();
}

void ZintraSpriteDrag::setAnswer(const Phrases& slotPhrases) {
    phrases = slotPhrases;
}

void ZintraSpriteDrag::disable() {
    movable = false;
    auto cover = engine::Scale9Sprite::create("Zintra/zintra_d.png");
    if (cover) {
        cover->setAnchorPoint({0, 0});
        cover->setContentSize(getContentSize());
        cover->setOpacity(0);
        addChild(cover, kCoverZ);
        cover->runAction(engine::FadeIn::create(0.1));
    }
    background->runAction(engine::FadeOut::create(0.1));
    if (title) {
        title->setTextColor(kPlacedColour);
        if (showsAnswer) {
            // Brings back the capitals and punctuation that normalize removed. The text is set
            // without layout, so the placed tile keeps its size.
            title->setString(phrases.first.empty() ? phrases.second : phrases.first);
        }
    }
}

void ZintraSpriteDrag::wrong() {
    // Stops a flash still running, so that a second wrong tap starts afresh instead of two
    // sequences driving the same opacity. The tag limits this to the flash.
    redCover->stopActionByTag(kWrongTag);
    auto flash = engine::Sequence::create(engine::FadeIn::create(0.1), engine::DelayTime::create(1),
                                          engine::FadeOut::create(0.1));
    flash->setTag(kWrongTag);
    redCover->runAction(flash);
}

void ZintraSpriteDrag::flip() {
    movable = false;
    // An arrival still running would keep changing the scale against the shrinking.
    stopAllActions();
    runAction(engine::Sequence::create(
        engine::EaseQuadraticIn::create(engine::ScaleTo::create(kFlipSeconds, 0.0f)),
        engine::CallFunc::create([this] { removeFromParent(); })));
}

void ZintraSpriteDrag::unflip() {
    stopAllActions();
    setScale(0.1f);
    runAction(engine::Sequence::create(
        engine::EaseQuadraticIn::create(engine::ScaleTo::create(kFlipSeconds, 1.1f)),
        engine::ScaleTo::create(0.1, 1.0f), engine::ScaleTo::create(0.1, 1.1f),
        engine::ScaleTo::create(0.1, 1.0f)));
}
