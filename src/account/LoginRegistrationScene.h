#pragma once

#include "account/LoginFormScene.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Widget.h"

// Registration with an e-mail address ("Создать профиль"): the server creates the account,
// opens a session and mails a link to choose a password. The user agreement is a link under
// the button. Back (arrow or key) returns to the main login screen. Main thread.
class LoginRegistrationScene : public LoginFormScene {
public:
    static engine::RefPtr<LoginRegistrationScene> create(SceneType type);

    void initUI() override;
    // "Зарегистрироваться": the address check, then loader, every touch locked, the request.
    void registration(engine::Ref* sender, engine::Widget::TouchEventType type);
    void registrationCallback();
    // `reason` of ZintraLoginManager: a refusal of the server, or no usable answer.
    void registrationErrorCallback(int reason);
    // The user agreement slides up over the form.
    void openLicense(engine::Ref* sender, engine::Widget::TouchEventType type);
    void back() override;

    engine::EditBox* getEmailBox() const { return emailBox_.get(); }

private:
    friend class TeacherBaseScene;
    LoginRegistrationScene() = default;

    engine::RefPtr<engine::EditBox> emailBox_;
};
