/*
 * Lays out a form with an e-mail box, a password box, a login button and a recovery link, and
 * drives the login request. A tap passes the input checks, then takes the request lock of the base
 * class, then goes to the login manager. The manager answers through one of two member callbacks,
 * and each of them leads to the end of the request.
 */
#include "account/LoginEmailScene.h"

#include "account/ZintraLoginManager.h"
#include "app/SceneManager.h"

engine::RefPtr<LoginEmailScene> LoginEmailScene::create(SceneType type) {
    return createScene<LoginEmailScene>(type);
}

void LoginEmailScene::initUI() {
    initTopPanelWithBack(kBarColor, "Войти", {255, 255, 255});
    // Each add call below moves y down, so the order of the calls is the order on the screen.
    float y = addHeader("Войдите, используя свой e-mail и пароль");
    emailBox_ = addEmailBox(y);
    passwordBox_ = addPasswordBox(y);
    addFormButton("Войти", "login", y,
                  [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                      startLogin(sender, event);
                  });
    addLink("забыли пароль?", "forgot", y,
            [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                rememberPassword(sender, event);
            });
}

void LoginEmailScene::startLogin(engine::Ref* sender, engine::Widget::TouchEventType type) {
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
    // Taken only after both inputs pass, so a rejected input leaves no loader or lock to undo.
    if (!beginRequest(sender, true)) {
        return;
    }
    ZintraLoginManager::getInstance()->startEmailLogin(email, password, this,
                                                       &LoginEmailScene::loginCallback, this,
                                                       &LoginEmailScene::loginErrorCallback);
}

// The loader and locks stay on here, because finishSignIn still has work to wait for and ends the
// request itself.
void LoginEmailScene::loginCallback() {
    finishSignIn("analytics_login");
}

void LoginEmailScene::loginErrorCallback(int reason) {
    // Only a refusal blames the user's data. Other reasons get the general message from
    // signInFailed, which also ends the request, hence the return.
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
