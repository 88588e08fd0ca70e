#pragma once

#include "account/LoginFormScene.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Widget.h"

// Sign-in with e-mail and password ("Войти"), with the way to password recovery
// ("забыли пароль?"). Back (arrow or key) returns to the main login screen. Main thread.
class LoginEmailScene : public LoginFormScene {
public:
    static engine::RefPtr<LoginEmailScene> create(SceneType type);

    void initUI() override;
    // "Войти": the input checks, then loader, every touch locked, the e-mail login.
    void startLogin(engine::Ref* sender, engine::Widget::TouchEventType type);
    void loginCallback();
    // `reason` of ZintraLoginManager: refused by the server, or no usable answer.
    void loginErrorCallback(int reason);
    void rememberPassword(engine::Ref* sender, engine::Widget::TouchEventType type);
    void back() override;

    engine::EditBox* getEmailBox() const { return emailBox_.get(); }
    engine::EditBox* getPasswordBox() const { return passwordBox_.get(); }

private:
    friend class TeacherBaseScene;
    LoginEmailScene() = default;

    engine::RefPtr<engine::EditBox> emailBox_;
    engine::RefPtr<engine::EditBox> passwordBox_;
};
