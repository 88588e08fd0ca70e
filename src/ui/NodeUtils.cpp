/*
 * Builds ready-made nodes for other code to place: labels, buttons, an edit box, the no-network
 * block and smoothed pictures of nodes. The functions share no mutable state; sizes that must
 * follow the screen are multiplied by the scale from UiMetrics. The no-network block is assembled
 * from the label helper and the alpha button, while the double smoothing feeds the result of one
 * pass into the next. Builders that test a part return null when it could not be made, so callers
 * have to check before adding the result.
 */
#include "ui/NodeUtils.h"

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"
#include "ui/ExtendedRenderTexture.h"
#include "ui/UiMetrics.h"

namespace {

const engine::Size kRetryAreaSize(220, 184);
constexpr float kTitleGap = 20;
constexpr float kRetryGap = 125;
const engine::Color4B kPlaceholderGrey(166, 166, 166, 255);

// Anchored at the bottom centre, so the caller's position is the text's lower edge and lines can
// be stacked upwards by adding heights. The colour is made fully opaque.
engine::RefPtr<engine::Label> disconnectText(const std::string& text, float size,
                                             const engine::Color3B& colour) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", size);
    if (label) {
        label->setTextColor(engine::Color4B(colour, 255));
        label->setAnchorPoint({0.5f, 0});
    }
    return label;
}

}  // namespace

engine::RefPtr<engine::Layout> NodeUtils::createDisconnectLayout(
    const engine::Size& size, std::function<void()> onRetry, bool compact,
    const engine::Color3B& titleColour, const engine::Color3B& messageColour,
    const engine::Color3B& iconColour) {
    ENGINE_ASSERT_MAIN_THREAD();
    const float scaledpi = UiMetrics::getScaledpi();
    auto layout = engine::Layout::create();
    auto message = disconnectText("Не удалось загрузить данные",
                                  (compact ? 55 : 58) * 0.9f * scaledpi, messageColour);
    auto title = disconnectText("Нет сети", (compact ? 75 : 78) * 0.9f * scaledpi, titleColour);
    auto retry = createAlphaButton(kRetryAreaSize, {0.5f, 1});
    auto icon = engine::Sprite::create("reconnect.png");
    // All parts are checked before any is attached, so a single missing part, such as the icon
    // picture, gives null instead of a half-built block.
    if (!layout || !message || !title || !retry || !icon) {
        return nullptr;
    }
    layout->setContentSize(size);
    const engine::Vec2 centre(size.width / 2, size.height / 2);
    message->setPosition(centre);
    layout->addChild(message);
    // The message stands on the centre line, so the title starts above its full height plus the
    // gap: a message 60 high puts the title's lower edge 80 above the centre.
    title->setPosition(centre.x, centre.y + message->getContentSize().height + kTitleGap);
    layout->addChild(title);

    // The retry area is anchored at its top, so it reaches from 125 to 309 below the centre.
    retry->setPosition(centre.x, centre.y - kRetryGap);
    icon->setPosition(kRetryAreaSize.width / 2, kRetryAreaSize.height / 2);
    // Scaled by width alone, which keeps the icon's proportions: a picture 110 wide is doubled to
    // fill 220.
    icon->setScale(kRetryAreaSize.width / icon->getContentSize().width);
    icon->setColor(iconColour);
    retry->addChild(icon);
    // The layout will own the button, and the button its listener, so a strong reference here
    // would form a cycle that keeps the block alive.
    engine::WeakPtr<engine::Layout> weakLayout(layout);
    retry->addClickEventListener([weakLayout, onRetry = std::move(onRetry)](engine::Ref*) {
        if (auto block = weakLayout.lock()) {
            block->removeFromParent();
        }
        if (onRetry) {
            onRetry();
        }
    });
    layout->addChild(retry);
    return layout;
}

engine::RefPtr<engine::Button> NodeUtils::createAlphaButton(const engine::Size& size,
                                                            const engine::Vec2& anchor) {
    ENGINE_ASSERT_MAIN_THREAD();
    auto button = engine::Button::create("alphaPixel.png", "alphaPixel.png", "");
    if (!button) {
        return nullptr;
    }
    button->setScale9Enabled(true);
    button->setContentSize(size);
    button->setAnchorPoint(anchor);
    return button;
}

engine::RefPtr<engine::Label> NodeUtils::createNoMaterialsLabel(float width) {
    auto label = engine::Label::createWithSystemFont("В этом уроке пока нет материалов", "SegoeUI",
                                                     50 * UiMetrics::getScaledpi() * 0.85f,
                                                     {width, 0}, engine::TextHAlignment::CENTER);
    if (label) {
        label->setTextColor({50, 50, 50, 255});
    }
    return label;
}

engine::RefPtr<engine::EditBox> NodeUtils::createZintraLoginEditBox() {
    ENGINE_ASSERT_MAIN_THREAD();
    const float scaledpi = UiMetrics::getScaledpi();
    const float width = engine::Director::getInstance().getVisibleSize().width - 300;
    auto box = engine::EditBox::create({width, 125 * scaledpi}, "textField.png");
    if (!box) {
        return nullptr;
    }
    // The cast drops the fraction to give a whole font size: at a scale of 1.5, 63.75 becomes 63.
    const float fontSize = static_cast<float>(static_cast<int>(50 * 0.85f * scaledpi));
    box->setAnchorPoint({0.5f, 1});
    box->setFont("SegoeUI", fontSize);
    box->setFontColor({0, 0, 0, 255});
    box->setPlaceholderFont("SegoeUI", fontSize);
    box->setPlaceholderFontColor(kPlaceholderGrey);
    box->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
    box->setInputMode(engine::EditBox::InputMode::SINGLE_LINE);
    return box;
}

engine::RefPtr<engine::Sprite> NodeUtils::antialiasNode(engine::Node& node) {
    ENGINE_ASSERT_MAIN_THREAD();
    const engine::Size& size = node.getContentSize();
    // Fractions of a pixel are cut off, so a scaled width of 100.6 gives a target of 100; below 1
    // the target is null.
    const int width = static_cast<int>(size.width * node.getScaleX());
    const int height = static_cast<int>(size.height * node.getScaleY());
    auto target = ExtendedRenderTexture::create(width, height);
    if (!target) {
        return nullptr;
    }
    // The node's own position is left out: its scaled box fills the target.
    target->beginWithClear({0, 0, 0, 0});
    target->visitNode(node, -node.getBoundingBox().origin);
    target->end();

    const auto& texture = target->getTexture();
    texture->setAntiAliasEnabled(true);
    auto sprite = engine::Sprite::createWithTexture(texture);
    if (sprite) {
        sprite->setAnchorPoint({0, 0});
    }
    return sprite;
}

engine::RefPtr<engine::Sprite> NodeUtils::antialiasNode2x(engine::Node& node) {
    // The first copy already includes the node's scale, so the second pass works on the copy's own
    // size.
    auto once = antialiasNode(node);
    return once ? antialiasNode(*once) : nullptr;
}

engine::RefPtr<engine::Sprite> NodeUtils::getSpriteFromURL(const std::string& url,
                                                           const engine::Size& size,
                                                           RemotePicture::Loaded onLoaded,
                                                           const engine::Vec2& anchor,
                                                           RemotePicture::Data onData) {
    return RemotePicture::getSpriteFromURL(url, size, std::move(onLoaded), anchor,
                                           std::move(onData));
}
