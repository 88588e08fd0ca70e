#pragma once

#include "account/LoginFormScene.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Widget.h"

// Password recovery ("Войти"): the server mails a link to choose a new password. The loader
// shows while the request runs, but the screen stays usable; only its button takes no presses
// until the answer, so one press sends one mail. Back (arrow or key) returns to
// the e-mail login. Main thread.
class LoginRememberPasswordScene : public LoginFormScene {
public:
    static engine::RefPtr<LoginRememberPasswordScene> create(SceneType type);

    void initUI() override;
    // "Восстановить пароль": the address check, then the loader and the request.
    void rememberPassword(engine::Ref* sender, engine::Widget::TouchEventType type);
    void rememberCallback();
    // `reason` of ZintraLoginManager: an unknown address, or no usable answer.
    void rememberErrorCallback(int reason);
    void back() override;

    engine::EditBox* getEmailBox() const { return emailBox_.get(); }

private:
    friend class TeacherBaseScene;
    LoginRememberPasswordScene() = default;

    engine::RefPtr<engine::EditBox> emailBox_;
};
