#include "account/LoginEmailScene.h"

#include "account/ZintraLoginManager.h"
#include "app/SceneManager.h"
#include "ui/ZintraButton.h"

engine::RefPtr<LoginEmailScene> LoginEmailScene::create(SceneType type) {
    return createScene<LoginEmailScene>(type);
}

void LoginEmailScene::initUI() {
    initTopPanelWithBack(kBarColor, "Войти", {255, 255, 255});
    float y = addHeader("Войдите, используя свой e-mail и пароль") - kGap;
    emailBox_ = addEmailBox(y);
    if (emailBox_) {
        y -= emailBox_->getContentSize().height + kGap;
    }
    passwordBox_ = addPasswordBox(y);
    if (passwordBox_) {
        y -= passwordBox_->getContentSize().height + kGap;
    }
    const float width = getContentSize().width;
    if (auto button = ZintraButton::create("Войти")) {
        button->setName("login");
        button->setContentSize({width - 300, button->getContentSize().height});
        button->setAnchorPoint({0.5f, 1});
        button->setPosition(width / 2, y);
        button->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                startLogin(sender, event);
            });
        addChild(button);
        y -= button->getContentSize().height + kGap;
    }
    if (auto link = ZintraButton::create("забыли пароль?")) {
        link->setName("forgot");
        link->setlink();
        link->setAnchorPoint({0.5f, 1});
        link->setPosition(width / 2, y);
        link->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                rememberPassword(sender, event);
            });
        addChild(link);
    }
}

void LoginEmailScene::startLogin(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type != engine::Widget::TouchEventType::ENDED || !emailBox_ || !passwordBox_) {
        return;
    }
    const std::string email = emailBox_->getText();
    const std::string password = passwordBox_->getText();
    if (!checkEmail(email)) {
        return;
    }
    if (password.empty()) {
        showMessage("Пожалуйста, введите пароль", "Требуется пароль");
        return;
    }
    beginRequest(true);
    ZintraLoginManager::getInstance()->startEmailLogin(email, password, this,
                                                       &LoginEmailScene::loginCallback, this,
                                                       &LoginEmailScene::loginErrorCallback);
}

void LoginEmailScene::loginCallback() {
    finishSignIn("analytics_login");
}

void LoginEmailScene::loginErrorCallback(int reason) {
    if (reason != ZintraLoginManager::kRefused) {
        signInFailed();
        return;
    }
    showMessage(
        "Пользователь с такими данными не найден. Проверьте, правильно ли вы ввели свои данные.",
        "Ошибка входа");
    endRequest();
}

void LoginEmailScene::rememberPassword(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type == engine::Widget::TouchEventType::ENDED) {
        closeKeyboards();
        SceneManager::replaceScene(SceneType::LoginRememberPasswordScene);
    }
}

void LoginEmailScene::back() {
    SceneManager::replaceScene(SceneType::MainLoginScene);
}
