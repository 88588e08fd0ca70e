/*
 * Lays out a form with one e-mail box, a register button and a licence link, and sends the address
 * to the login manager. Success goes straight on to the shared sign-in completion, with no
 * separate login step. A failure ends the request and picks a message by its reason code, leaving
 * the form open for another try.
 */
#include "account/LoginRegistrationScene.h"

#include "account/ZintraLoginManager.h"
#include "app/SceneManager.h"

namespace {

const char* const kExplanation =
    "Пройдите авторизацию, мы синхронизируем ваш прогресс и вы сможете использовать "
    "приложение на разных устройствах.";

}  // namespace

engine::RefPtr<LoginRegistrationScene> LoginRegistrationScene::create(SceneType type) {
    return createScene<LoginRegistrationScene>(type);
}

void LoginRegistrationScene::initUI() {
    initTopPanelWithBack(kBarColor, "Создать профиль", {255, 255, 255});
    float y = addHeader(kExplanation);
    emailBox_ = addEmailBox(y);
    addFormButton("Зарегистрироваться", "register", y,
                  [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                      registration(sender, event);
                  });
    addLink("Лицензионное соглашение", "license", y,
            [this](engine::Ref* sender, engine::Widget::TouchEventType event) {
                openLicense(sender, event);
            });
}

void LoginRegistrationScene::registration(engine::Ref* sender,
                                          engine::Widget::TouchEventType type) {
    // The conditions run from left to right: checkEmail may show a message, so it must come after
    // the touch test, or pressing and moving would show it too. The null test also has to precede
    // the use of the box.
    if (type != engine::Widget::TouchEventType::ENDED || !emailBox_ ||
        !checkEmail(emailBox_->getText())) {
        return;
    }
    // The lock covers the whole screen, so neither the link nor the back arrow can be touched
    // during the request.
    if (!beginRequest(sender, true)) {
        return;
    }
    ZintraLoginManager::getInstance()->startRegister(
        emailBox_->getText(), this, &LoginRegistrationScene::registrationCallback, this,
        &LoginRegistrationScene::registrationErrorCallback);
}

// The request is not ended here; finishSignIn does that once the sign-in has completed or failed.
void LoginRegistrationScene::registrationCallback() {
    finishSignIn("analytics_registration");
}

void LoginRegistrationScene::registrationErrorCallback(int reason) {
    // Done ahead of the switch so that every case leaves the form unlocked. In the default case
    // signInFailed calls endRequest again, but lockedAll_ is false by then and the touches are not
    // enabled twice.
    endRequest();
    switch (reason) {
        case ZintraLoginManager::kBadCaptcha:
            showMessage("Вы неправильно ввели цифры с картинки. Пожалуйста, попробуйте еще раз.",
                        "Неправильный ввод");
            return;
        case ZintraLoginManager::kEmailUsed:
            showMessage(
                "Введенный вами почтовый адрес уже зарегистрирован в системе. Пожалуйста, "
                "используйте другой почтовый адрес для регистрации.",
                "E-mail занят");
            return;
        case ZintraLoginManager::kBadEmail:
            showMessage("Похоже, вы неправильно ввели свой E-mail. Пожалуйста, попробуйте еще раз.",
                        "Неправильный ввод");
            return;
        default:
            signInFailed();
    }
}

void LoginRegistrationScene::openLicense(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type == engine::Widget::TouchEventType::ENDED) {
        // The form is not replaced but covered, so an open keyboard would otherwise stay up over
        // the agreement.
        closeKeyboards();
        SceneManager::showSceneFromBottom(SceneType::ZintraLicense);
    }
}

void LoginRegistrationScene::back() {
    SceneManager::replaceScene(SceneType::MainLoginScene);
}
