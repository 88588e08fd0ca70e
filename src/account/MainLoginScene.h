#pragma once

#include "account/LoginFormScene.h"
#include "engine/widgets/Widget.h"

// The first sign-in screen ("Авторизация"): sign in through VK, Facebook or Google, or go on
// to the e-mail login ("Вход") or the registration ("Регистрация"). The back key sends the app
// to the home screen. Main thread.
class MainLoginScene : public LoginFormScene {
public:
    static engine::RefPtr<MainLoginScene> create(SceneType type);

    void initUI() override;
    // A social button: loader, every touch locked, the network's sign-in started.
    void socialLogin(engine::Ref* sender, engine::Widget::TouchEventType type);
    // The sign-in succeeded: on through the course refresh to course choice.
    void doLogin();
    void socialLoginErrorCallback();
    void startRegister(engine::Ref* sender, engine::Widget::TouchEventType type);
    void startLogin(engine::Ref* sender, engine::Widget::TouchEventType type);

private:
    friend class TeacherBaseScene;
    MainLoginScene() = default;
};
