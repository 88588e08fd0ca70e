/*
 * Supplies the sign-in screens with their layout, keyboard handling and request state. Layout runs
 * from top to bottom: addHeader returns a y coordinate, and each control placed takes it by
 * reference and lowers it for the next one. A request is bracketed by beginRequest and endRequest,
 * which share the button lock, the loader and the lockedAll_ flag. After a successful login
 * protocol, finishSignIn completes the sign-in and ends the bracket on either outcome.
 */
#include "account/LoginFormScene.h"

#include "account/ZintraLoginManager.h"
#include "api/ZintraStringUtils.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "ui/NodeUtils.h"
#include "ui/ZintraButton.h"

namespace {

constexpr float kPictureTop = 75;
constexpr float kTextMargin = 200;
// Boxes and buttons leave this much of the width free.
constexpr float kBoxMargin = 300;

}  // namespace

// The members of the derived screens are already gone when this body runs, so the raw pointers in
// boxes_ rely on the boxes still being children of this node. Clearing the delegate keeps a box
// that is held elsewhere from calling a destroyed screen.
LoginFormScene::~LoginFormScene() {
    for (engine::EditBox* box : boxes_) {
        box->setDelegate(nullptr);
    }
    ZintraLoginManager::getInstance()->resetAllCallbacks();
}

// Example with a screen 2000 high, a picture 400 high and a scale of 0.5: y starts at 1925, drops
// by 200 + 50 to 1675 under the picture, and a text 100 high makes the result 1525. Without the
// picture the text simply moves up into its place.
float LoginFormScene::addHeader(const std::string& explanation) {
    const engine::Size size = getContentSize();
    const float scaledpi = ScreenConfig::getScaledpi();
    auto background = engine::LayerColor::create({255, 255, 255, 255}, size.width, size.height);
    addChild(background, -1);

    float y = size.height - kPictureTop;
    if (auto picture = engine::Sprite::create("fenno.png")) {
        picture->setName("fenno");
        picture->setAnchorPoint({0.5f, 1});
        picture->setScale(scaledpi);
        picture->setPosition(size.width / 2, y);
        addChild(picture);
        // The content size does not include the node's scale, so the scale is applied by hand.
        y -= picture->getContentSize().height * scaledpi + kGap;
    }
    auto text = engine::Label::createWithSystemFont(explanation, "SegoeUI", 50 * scaledpi * 0.85f,
                                                    {size.width - kTextMargin, 0},
                                                    engine::TextHAlignment::CENTER);
    text->setName("explanation");
    text->setTextColor(engine::Color4B(kTextColor, 255));
    text->setAnchorPoint({0.5f, 1});
    text->setPosition(size.width / 2, y);
    addChild(text);
    return y - text->getContentSize().height - kGap;
}

engine::RefPtr<engine::EditBox> LoginFormScene::addEmailBox(float& y) {
    return addBox(y, " E-mail", engine::EditBox::InputMode::EMAIL_ADDRESS,
                  engine::EditBox::InputFlag::SENSITIVE);
}

engine::RefPtr<engine::EditBox> LoginFormScene::addPasswordBox(float& y) {
    return addBox(y, " Пароль", engine::EditBox::InputMode::SINGLE_LINE,
                  engine::EditBox::InputFlag::PASSWORD);
}

// A box that cannot be made leaves y as it was, so the next control closes the gap. No anchor is
// set here, unlike in placeControl, so the box hangs from y by whatever anchor the factory gave
// it.
engine::RefPtr<engine::EditBox> LoginFormScene::addBox(float& y, const std::string& placeholder,
                                                       engine::EditBox::InputMode mode,
                                                       engine::EditBox::InputFlag flag) {
    auto box = NodeUtils::createZintraLoginEditBox();
    if (!box) {
        return nullptr;
    }
    box->setPlaceHolder(placeholder);
    box->setInputMode(mode);
    box->setInputFlag(flag);
    box->setPosition(getContentSize().width / 2, y);
    box->setDelegate(this);
    addChild(box);
    // Not an owning pointer: a box taken off the screen would also have to leave this list, since
    // the keyboard methods and the destructor walk it.
    boxes_.push_back(box.get());
    y -= box->getContentSize().height + kGap;
    return box;
}

void LoginFormScene::closeKeyboards() {
    for (engine::EditBox* box : boxes_) {
        box->closeKeyboard();
    }
}

void LoginFormScene::addFormButton(const std::string& title, const std::string& name, float& y,
                                   engine::Widget::TouchCallback onTouch) {
    auto button = ZintraButton::create(title);
    if (!button) {
        return;
    }
    button->setContentSize({getContentSize().width - kBoxMargin, button->getContentSize().height});
    placeControl(button.get(), name, y, std::move(onTouch));
}

void LoginFormScene::addLink(const std::string& title, const std::string& name, float& y,
                             engine::Widget::TouchCallback onTouch) {
    auto link = ZintraButton::create(title);
    if (!link) {
        return;
    }
    link->setlink();
    placeControl(link.get(), name, y, std::move(onTouch));
}

// Shared last step of buttons and links. The control must have its final size before it gets here,
// because its height decides the next y: at y = 1000 a control 150 high leaves y at 800.
void LoginFormScene::placeControl(engine::Widget* control, const std::string& name, float& y,
                                  engine::Widget::TouchCallback onTouch) {
    control->setName(name);
    control->setAnchorPoint({0.5f, 1});
    control->setPosition(getContentSize().width / 2, y);
    control->addTouchEventListener(std::move(onTouch));
    addChild(control);
    y -= control->getContentSize().height + kGap;
}

void LoginFormScene::editBoxEditingDidBegin(engine::EditBox* box) {
    for (engine::EditBox* other : boxes_) {
        // The box being edited is skipped, or its own keyboard would close as soon as it opened.
        if (other != box) {
            other->closeKeyboard();
        }
    }
}

void LoginFormScene::editBoxReturn(engine::EditBox*) {
    closeKeyboards();
}

bool LoginFormScene::checkEmail(const std::string& email) {
    if (email.empty()) {
        showMessage("Пожалуйста, введите E-mail", "Требуется E-mail");
        return false;
    }
    // Tested after the empty case, so a blank box asks for an address instead of reporting a wrong
    // one.
    if (!ZintraStringUtils::isEmailFormat(email)) {
        showMessage("Похоже, вы неправильно ввели свой E-mail", "Проверьте ввод");
        return false;
    }
    return true;
}

bool LoginFormScene::beginRequest(engine::Ref* button, bool lockAll) {
    // Tried before anything else changes, so a false result needs no endRequest.
    if (!requestLock_.lock(dynamic_cast<engine::Widget*>(button))) {
        return false;
    }
    closeKeyboards();
    showLoader();
    if (lockAll) {
        // Remembers that this form disabled the touches, so that endRequest enables them only in
        // that case.
        lockedAll_ = true;
        SceneManager::setAllEnable(false);
    }
    return true;
}

void LoginFormScene::endRequest() {
    removeLoader();
    requestLock_.unlock();
    if (lockedAll_) {
        // Cleared so that a second endRequest for the same request does not enable touches again,
        // which another part of the app may have locked by then.
        lockedAll_ = false;
        SceneManager::setAllEnable(true);
    }
}

void LoginFormScene::finishSignIn(const std::string& event) {
    // A weak reference lets the screen go while the sign-in completes. If it is gone, neither
    // callback does anything, so a late answer cannot pull the user to another scene.
    engine::WeakPtr<LoginFormScene> self(this);
    ZintraLoginManager::completeLogin(
        event,
        [self] {
            if (auto scene = self.lock()) {
                // The request ends before the scene is replaced, so the touch lock is released
                // while this form still exists to release it. The local strong pointer keeps the
                // form alive until the callback returns.
                scene->endRequest();
                SceneManager::updateBottomPanelAvatar();
                SceneManager::replaceScene(SceneType::CourseQuickSelect);
            }
        },
        [self] {
            if (auto scene = self.lock()) {
                scene->signInFailed();
            }
        });
}

void LoginFormScene::signInFailed() {
    // Comes first so that the user finds the form usable again behind the message.
    endRequest();
    showMessage("Ошибка авторизации", "");
}

void LoginFormScene::showMessage(const std::string& text, const std::string& title) {
    engine::Application::getInstance().showMessageBox(text, title);
}
