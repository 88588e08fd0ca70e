/*
 * Builds a sign-in button from one row of a constant table, picked by a numeric kind, and keeps
 * its background in the row's colour. create hands out a button only when the engine's init and
 * the table-driven setup both succeed. The colour is stored in the button because tint has to run
 * again after each change of press state, on whichever renderer is then shown.
 */
#include "account/SocialButton.h"

#include <string>

#include "app/ScreenConfig.h"
#include "engine/render/Sprite.h"

namespace {

struct Network {
    int kind;
    const char* icon;
    const char* title;
    engine::Color3B colour;
    SocialHelper::SocialType type;
};

constexpr Network kNetworks[] = {
    {1, "vk.png", "Войти через Вконтакте", {64, 102, 144}, SocialHelper::VK},
    {2, "facebook.png", "Войти через Facebook", {63, 98, 171}, SocialHelper::Facebook},
    {3, "googleplus.png", "Войти через Google+", {227, 56, 60}, SocialHelper::Google},
    {4, "res/apple_logo.png", "Sign in with Apple", {0, 0, 0}, SocialHelper::Apple},
};

constexpr float kIconX = 100;

}  // namespace

engine::RefPtr<SocialButton> SocialButton::create(int kind) {
    engine::RefPtr<SocialButton> button = engine::adoptRef(new SocialButton());
    return button->init() && button->initWithKind(kind) ? button : nullptr;
}

bool SocialButton::initWithKind(int kind) {
    const Network* network = nullptr;
    for (const Network& candidate : kNetworks) {
        if (candidate.kind == kind) {
            network = &candidate;
        }
    }
    if (network == nullptr) {
        return false;
    }
    colour_ = network->colour;
    socialType_ = network->type;
    setTag(kind);
    loadTextures("res/whiteRect.png", "res/whiteRect.png", "");
    // Without a background picture there is nothing to stretch or tint, so creation stops here and
    // create returns null. A missing icon is tolerated below.
    if (getRendererShown() == nullptr) {
        return false;
    }
    setScale9Enabled(true);
    const float scaledpi = ScreenConfig::getScaledpi();
    // On a screen 1080 wide with scaledpi 2 the button is 780 by 250.
    const engine::Size size(ScreenConfig::getScreenSize().width - 300, 125 * scaledpi);
    setContentSize(size);
    setAnchorPoint({0.5f, 1});
    setPressedActionEnabled(false);
    setTitleFontName("SegoeUI");
    setTitleFontSize(50 * scaledpi * 0.85f);
    setTitleColor({255, 255, 255});
    setTitleText(network->title);

    auto icon = engine::Sprite::create(network->icon);
    if (icon) {
        icon->setName("icon");
        icon->setPosition(kIconX, size.height / 2);
        addChild(icon, 1);
    }
    tint();
    return true;
}

void SocialButton::onPressStateChanged() {
    // The base class goes first, so that tint asks for the renderer of the new state and not of
    // the old one.
    engine::Button::onPressStateChanged();
    tint();
}

// The pictures are white; only the shown one carries the colour, so that the title and the
// icon keep theirs.
void SocialButton::tint() {
    if (engine::Scale9Sprite* shown = getRendererShown()) {
        shown->setColor(colour_);
    }
}
