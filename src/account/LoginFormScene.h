#pragma once

#include <string>
#include <vector>

#include "app/TeacherBaseScene.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Widget.h"
#include "ui/RequestButtonLock.h"

// The common ground of the four sign-in screens (main login, e-mail login, registration,
// password recovery): the white form with the picture and the explanation at the top, the
// e-mail and password boxes, their keyboards, the e-mail checks with their messages, the
// touch lock and loader while a request runs, and the way on after a successful sign-in.
// Destroying a form empties every callback slot of the login protocol, so that a late reply
// reaches no destroyed screen. Owned by the node tree; main thread.
class LoginFormScene : public TeacherBaseScene, public engine::EditBoxDelegate {
public:
    ~LoginFormScene() override;

    // Starting to edit one box closes the keyboard of the others; return closes them all.
    void editBoxEditingDidBegin(engine::EditBox* box) override;
    void editBoxReturn(engine::EditBox* box) override;

    // What the "Войти" and other buttons check before a request: an address that is given
    // must pass the address check; an empty one is asked for. False (after its message) when
    // the request must not start.
    static bool checkEmail(const std::string& email);

    static constexpr engine::Color3B kBarColor{5, 170, 239};
    static constexpr engine::Color3B kTextColor{50, 50, 50};

protected:
    LoginFormScene() = default;

    // The white background, the picture "fenno.png" and the explanation under it; returns
    // the y from which the controls go down (the explanation's lower edge less one gap).
    float addHeader(const std::string& explanation);
    // Each control below is placed with its top at `y`, and `y` moves below it by one gap.
    // An e-mail (or password) box, kept as a member by the screen; null when it cannot be
    // made.
    engine::RefPtr<engine::EditBox> addEmailBox(float& y);
    engine::RefPtr<engine::EditBox> addPasswordBox(float& y);
    // The form's main button (`ZintraButton`, as wide as the boxes) named `name`.
    void addFormButton(const std::string& title, const std::string& name, float& y,
                       engine::Widget::TouchCallback onTouch);
    // A link-styled `ZintraButton` named `name`.
    void addLink(const std::string& title, const std::string& name, float& y,
                 engine::Widget::TouchCallback onTouch);
    void closeKeyboards();

    // A request the user started with `button` (the touch's sender): the button takes no
    // presses until `endRequest`, the loader shows, and (when `lockAll`) every touch is
    // locked. False, with nothing started, while a request of the button is under way.
    bool beginRequest(engine::Ref* button, bool lockAll);
    // The request's callback: loader removed, the button and (when locked) touches free.
    void endRequest();

    // After the login protocol's success: the analytics `event`, cookies, then the course
    // refresh; signed in, the app goes to course choice; otherwise "Ошибка авторизации".
    void finishSignIn(const std::string& event);
    // "Ошибка авторизации" with an empty title, after the loader and lock are gone.
    void signInFailed();

    static void showMessage(const std::string& text, const std::string& title);

    // Space between controls.
    static constexpr float kGap = 50;

private:
    void placeControl(engine::Widget* control, const std::string& name, float& y,
                      engine::Widget::TouchCallback onTouch);
    engine::RefPtr<engine::EditBox> addBox(float& y, const std::string& placeholder,
                                           engine::EditBox::InputMode mode,
                                           engine::EditBox::InputFlag flag);

    std::vector<engine::EditBox*> boxes_;  // children of this screen
    RequestButtonLock requestLock_;
    bool lockedAll_ = false;
};
