/*
 * Lays out a form with one e-mail box and a button that requests a recovery mail. The request uses
 * the same begin and end bracket as the sign-in forms, but without locking all touches. Neither
 * answer signs the user in or leaves the screen; both end the request and show a message.
 */
#include "account/LoginRememberPasswordScene.h"

#include "account/ZintraLoginManager.h"
#include "app/SceneManager.h"

engine::RefPtr<LoginRememberPasswordScene> LoginRememberPasswordScene::create(SceneType type) {
    return createScene<LoginRememberPasswordScene>(type);
}

void LoginRememberPasswordScene::initUI() {
    initTopPanelWithBack(kBarColor, "Войти", {255, 255, 255});
    float y = addHeader("Забыли пароль? Введите свой e-mail и мы вышлем вам инструкции");
    emailBox_ = addEmailBox(y);
    addFormButton("Восстановить пароль", "remember", y,
                  [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                      rememberPassword(sender, event);
                  });
}

void LoginRememberPasswordScene::rememberPassword(engine::Ref* sender,
                                                  engine::Widget::TouchEventType type) {
    if (type != engine::Widget::TouchEventType::ENDED || !emailBox_ ||
        !checkEmail(emailBox_->getText())) {
        return;
    }
    // With false only the button is locked, so the user can go back while the request runs. The
    // base destructor then resets the manager's callbacks, and the answer does not reach this
    // screen.
    if (!beginRequest(sender, false)) {
        return;
    }
    ZintraLoginManager::getInstance()->rememberPassword(
        emailBox_->getText(), this, &LoginRememberPasswordScene::rememberCallback, this,
        &LoginRememberPasswordScene::rememberErrorCallback);
}

void LoginRememberPasswordScene::rememberCallback() {
    endRequest();
    showMessage("Мы выслали вам письмо с инструкцией по восстановлению пароля.",
                "Письмо отправлено");
}

void LoginRememberPasswordScene::rememberErrorCallback(int reason) {
    // Ends the request for both branches below, so the user can correct the address or simply
    // press again.
    endRequest();
    if (reason == ZintraLoginManager::kRefused) {
        showMessage("Пожалуйста, убедитесь, что вы правильно ввели свой E-mail.",
                    "E-mail не найден");
    } else {
        showMessage("Не удалось загрузить данные", "");
    }
}

void LoginRememberPasswordScene::back() {
    // One step back to the e-mail login, where the recovery link is, and not to the main login
    // screen.
    SceneManager::replaceScene(SceneType::LoginEmailScene);
}
