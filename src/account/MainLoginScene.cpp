/*
 * Builds the entry screen of the sign-in from two stacks: social buttons going down from the
 * header, and two navigation buttons going up from the bottom edge. A social button starts a
 * request under the full touch lock, and its success goes through the shared sign-in completion.
 * The navigation buttons start no request and just replace the scene.
 */
#include "account/MainLoginScene.h"

#include "account/SocialButton.h"
#include "account/ZintraLoginManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"

namespace {

constexpr float kFirstSocialGap = 100;
constexpr float kSocialGap = 25;
constexpr float kBottomMargin = 75;

const char* const kExplanation =
    "Пройдите авторизацию, мы синхронизируем ваш прогресс и вы сможете использовать "
    "приложение на разных устройствах.";

}  // namespace

engine::RefPtr<MainLoginScene> MainLoginScene::create(SceneType type) {
    return createScene<MainLoginScene>(type);
}

void MainLoginScene::initUI() {
    initTopPanel(kBarColor, "Авторизация", {255, 255, 255});
    // addHeader has already taken off kGap, so it is added back before the wider gap is applied.
    // With the text's lower edge at 1000, addHeader returns 950 and the first button gets y = 900.
    float y = addHeader(kExplanation) + kGap - kFirstSocialGap;
    for (int kind : {1, 2, 3}) {
        auto button = SocialButton::create(kind);
        if (!button) {
            // y has not moved yet, so the next button takes the place of the one that could not be
            // made.
            continue;
        }
        button->setPosition(getContentSize().width / 2, y);
        button->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                socialLogin(sender, event);
            });
        addChild(button);
        y -= button->getContentSize().height + kSocialGap;
    }

    // "Регистрация" at the bottom, "Вход" above it; as wide as a social button.
    const float scaledpi = ScreenConfig::getScaledpi();
    const engine::Size size(getContentSize().width - 300, 125 * scaledpi);
    using Handler = void (MainLoginScene::*)(engine::Ref*, engine::Widget::TouchEventType);
    // Pairs a title with a member function, so one loop can build both buttons with the same look.
    struct Entry {
        const char* title;
        Handler handler;
    };
    // This stack grows upwards from the lower edge, so the first entry is the lowest. With a scale
    // of 1 the buttons are 125 high: the first stands at 75 and the second at 75 + 125 + 25 = 225.
    float bottom = kBottomMargin;
    for (const Entry& entry : {Entry{"Регистрация", &MainLoginScene::startRegister},
                               Entry{"Вход", &MainLoginScene::startLogin}}) {
        auto button = engine::Button::create("textField.png", "textField.png");
        button->setScale9Enabled(true);
        button->setContentSize(size);
        button->setAnchorPoint({0.5f, 0});
        button->setPressedActionEnabled(false);
        button->setTitleFontName("SegoeUI");
        button->setTitleFontSize(50 * scaledpi * 0.85f);
        button->setTitleColor({0, 0, 0});
        button->setTitleText(entry.title);
        button->setPosition(getContentSize().width / 2, bottom);
        // The handler is copied into the lambda because entry refers to a temporary list that is
        // gone once the loop ends, long before a tap.
        button->addTouchEventListener(
            [this, handler = entry.handler](engine::Ref* sender,
                                            engine::Widget::TouchEventType event) {
                (this->*handler)(sender, event);
            });
        addChild(button);
        bottom += size.height + kSocialGap;
    }
}

void MainLoginScene::socialLogin(engine::Ref* sender, engine::Widget::TouchEventType type) {
    // The sender has to be a SocialButton, as its type tells the manager which login to start. For
    // another sender the cast gives null and the tap is ignored.
    auto* button = dynamic_cast<SocialButton*>(sender);
    if (type != engine::Widget::TouchEventType::ENDED || button == nullptr) {
        return;
    }
    if (!beginRequest(sender, true)) {
        return;
    }
    // Every touch is locked from here on, so both callbacks must lead to endRequest: doLogin
    // through finishSignIn, the error callback through signInFailed.
    ZintraLoginManager::getInstance()->startSocialLogin(button->getSocialType(), this,
                                                        &MainLoginScene::doLogin, this,
                                                        &MainLoginScene::socialLoginErrorCallback);
}

void MainLoginScene::doLogin() {
    finishSignIn("analytics_login_social");
}

// No reason is passed for a social login, so every failure gets the same general message.
void MainLoginScene::socialLoginErrorCallback() {
    signInFailed();
}

void MainLoginScene::startRegister(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type == engine::Widget::TouchEventType::ENDED) {
        SceneManager::replaceScene(SceneType::LoginRegistrationScene);
    }
}

void MainLoginScene::startLogin(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type == engine::Widget::TouchEventType::ENDED) {
        SceneManager::replaceScene(SceneType::LoginEmailScene);
    }
}
