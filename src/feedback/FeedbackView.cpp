/*
 * Builds the feedback form and runs it from slide-in to slide-out. initUI lays out the bar, the
 * gradient and the panel, asks for a screen capture and starts the slide; the capture comes back
 * through a callback to screenshotCaptured, which sets the path a later send uses. sendFeedback
 * checks the fields, takes the send lock and hands everything to PostFileHelper, whose reply
 * either frees the lock or marks the form as sent and closes it. Forms share two statics: a weak
 * pointer to the current form, and the unsent text with its learner's id, written by close and
 * read by the next buildPanel.
 */
#include "feedback/FeedbackView.h"

#include "api/ApiManager.h"
#include "api/BaseUrlHelper.h"
#include "api/ZintraStringUtils.h"
#include "app/BackKeyAndroidHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/render/LayerGradient.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "engine/text/Label.h"
#include "feedback/PostFileHelper.h"
#include "host/HostBridge.h"
#include "progress/LessonHelper.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

const engine::Color3B kBlue{5, 170, 239};
const engine::Color4B kGradientBottom{82, 188, 228, 255};
const engine::Color4B kSeparator{240, 240, 240, 255};
const engine::Color4B kPlaceholder{160, 160, 160, 255};
const engine::Color4B kHint{176, 176, 176, 255};
const engine::Color4B kScreenshotCaption{193, 193, 193, 255};
// Taken off the width as a whole: the centred panel and the intro text keep half of it, 100, free
// on each side.
constexpr float kSideMargin = 200;
// Free space on each side inside the panel. The boxes and the hint reach the same inset through
// `width - 100`, so the two numbers must change together.
constexpr float kInnerMargin = 50;

// The form that is open now, if any.
engine::WeakPtr<FeedbackView>& shownForm() {
    // Weak, so this static neither keeps a removed form alive nor has to be cleared: lock() gives
    // null once the form is destroyed.
    static engine::WeakPtr<FeedbackView> form;
    return form;
}

// The message of the last form closed without sending it, for the next form of the same
// learner (another account never sees it).
struct UnsentMessage {
    // The text starts empty, so even a match on this initial id would restore nothing.
    int userId = -1;
    std::string text;
};
UnsentMessage& unsentMessage() {
    static UnsentMessage message;
    return message;
}

// May be null; callers test the result before they place it.
engine::RefPtr<engine::Label> makeLabel(const std::string& text, float size,
                                        const engine::Color4B& colour) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", size);
    if (label) {
        label->setTextColor(colour);
    }
    return label;
}

engine::RefPtr<engine::LayerColor> separator(float width) {
    // buildPanel adds the same 3 to its running height after each line.
    return engine::LayerColor::create(kSeparator, width, 3);
}

engine::RefPtr<engine::EditBox> makeBox(const engine::Size& size, const std::string& placeholder,
                                        float fontSize) {
    auto box = engine::EditBox::create(size, "res/alphaPixel.png");
    if (!box) {
        return nullptr;
    }
    // Bottom centre: callers give the middle of the panel as x and the lower edge of the box as y.
    box->setAnchorPoint({0.5f, 0});
    box->setFont("SegoeUI", fontSize);
    box->setPlaceholderFont("SegoeUI", fontSize);
    box->setFontColor({0, 0, 0, 255});
    box->setPlaceholderFontColor(kPlaceholder);
    box->setPlaceHolder(placeholder);
    box->setReturnType(engine::EditBox::KeyboardReturnType::DONE);
    return box;
}

}  // namespace

engine::RefPtr<FeedbackView> FeedbackView::create(SceneType type) {
    // Tested before a new form exists, because initUI points shownForm() at the new one and the
    // older form could no longer be found.
    if (isShown()) {
        return nullptr;  // one form at a time: a second tap while one slides in opens nothing
    }
    return createScene<FeedbackView>(type);
}

bool FeedbackView::isShown() {
    auto form = shownForm().lock();
    // A form that is sliding out is still in the tree but does not count, so a new one can be
    // opened during the slide.
    return form && form->getParent() != nullptr && !form->closing;
}

void FeedbackView::initUI() {
    ENGINE_ASSERT_MAIN_THREAD();
    shownForm() = engine::WeakPtr<FeedbackView>(this);
    BackKeyAndroidHelper::addBackKeyPopupCallback(this, &FeedbackView::close);
    const engine::Size size = getContentSize();
    const float s = ScreenConfig::getScaledpi();

    // Everything under the form stays untouchable while it is open.
    if (auto shield = engine::Layout::create()) {
        // Added at -2, behind the gradient at -1 and the controls, so it covers none of them.
        shield->setContentSize(size);
        shield->setTouchEnabled(true);
        shield->setSwallowTouches(true);
        addChild(shield, -2);
    }

    // The bar is a child of the form, so a strong reference in its callback would be a cycle that
    // keeps both alive. The capture callback uses the same weak pointer.
    engine::WeakPtr<FeedbackView> weak(this);
    auto bar = createBottomSceneTopPanel(kBlue, "Обратная связь", [weak] {
        if (auto form = weak.lock()) {
            form->close();
        }
    });
    const float barHeight = bar->getContentSize().height;
    bar->setPosition(0, size.height - barHeight);
    addChild(bar, 1);

    if (auto gradient =
            engine::LayerGradient::create(engine::Color4B(kBlue, 255), kGradientBottom)) {
        gradient->setContentSize({size.width, size.height - barHeight});
        gradient->setPosition(0, 0);
        addChild(gradient, -1);
    }

    // The running upper edge: each block hangs from it and lowers it. With a view 2000 high and a
    // bar of 150 the intro starts at 1820; if the intro is 120 high, the panel's top is 1820 - 120
    // - 50 = 1650.
    float top = size.height - barHeight - 30;
    auto intro = makeLabel(
        "Нам важно знать ваше мнение, чтобы сделать приложение лучше. Напишите нам свои "
        "пожелания или сообщите о возникших проблемах",
        50 * s * 0.85f, {255, 255, 255, 255});
    if (intro) {
        // Set before the height is read below, because the wrapped text's height depends on the
        // width.
        intro->setWidth(size.width - kSideMargin);
        intro->setHorizontalAlignment(engine::TextHAlignment::CENTER);
        intro->setAnchorPoint({0.5f, 1});
        intro->setPosition(size.width / 2, top);
        addChild(intro);
        top -= intro->getContentSize().height;
    }
    buildPanel(top - 50);

    engine::ScreenCapture::captureScreen(
        engine::FileSystem::getInstance().getWritablePath() + "screen.png",
        [weak](bool succeeded, const std::string& path) {
            // The capture can finish when the form is destroyed or out of the tree; in both cases
            // the picture is dropped.
            if (auto form = weak.lock(); form && form->getParent() != nullptr) {
                form->screenshotCaptured(succeeded, path);
            }
        });

    // Starts one full height below its final place, so the slide ends at the origin.
    setPosition(0, -size.height);
    runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(kSlideSeconds, {0, 0})));
}

// Stacks the controls from the bottom up, with `y` as the next free height. With a button 150 high
// and a hint 40 high, the bottom line is at 270, the message box spans 273 to 773, the hint starts
// at 826, the e-mail box at 886, and the panel ends up 1036 high.
void FeedbackView::buildPanel(float top) {
    const float s = ScreenConfig::getScaledpi();
    const float width = getContentSize().width - kSideMargin;
    panel = engine::Scale9Sprite::create("res/square.png");
    // A plain sprite takes over when the picture cannot be loaded, since all the controls below
    // are added to the panel.
    if (!panel) {
        panel = engine::Scale9Sprite::create();
    }
    panel->setAnchorPoint({0.5f, 1});
    panel->setPosition(getContentSize().width / 2, top);
    addChild(panel);

    float y = 60;
    sendButton = ZintraButton::create("отправить");
    if (sendButton) {
        // The right-aligned button leaves room for the screenshot on its left: in a panel 900 wide
        // it is 600 wide and spans 250 to 850, so 50 to 250 stays free.
        sendButton->setContentSize({width * 2 / 3, sendButton->getContentSize().height});
        sendButton->setAnchorPoint({1, 0});
        sendButton->setPosition(width - kInnerMargin, y);
        // Plain `this`, because the form owns the button: a RefPtr in the listener would make the
        // two keep each other alive.
        sendButton->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { sendFeedback(sender, type); });
        panel->addChild(sendButton);
        y += sendButton->getContentSize().height;
    }
    y += 60;
    // Kept for screenshotCaptured, which fits the caption and the picture under this line.
    bottomLineY = y;
    auto line = separator(width - 4);
    line->setName("bottom_line");
    line->setPosition(2, y);
    panel->addChild(line);
    y += 3;

    const float boxFont = 50 * s * 0.85f;
    messageBox = makeBox({width - 100, 500}, "Cообщение", boxFont);
    if (messageBox) {
        messageBox->setInputMode(engine::EditBox::InputMode::ANY);
        if (unsentMessage().userId == ApiManager::getInstance()->userInfo.ID) {
            messageBox->setText(unsentMessage().text);
        }
        messageBox->setDelegate(this);
        messageBox->setPosition(width / 2, y);
        panel->addChild(messageBox);
    }
    y += 500;
    auto upperLine = separator(width - 4);
    upperLine->setPosition(2, y);
    panel->addChild(upperLine);
    y += 3 + 50;

    if (auto hint = makeLabel("На этот адрес вам будет отправлен ответ", 30 * s * 0.9f, kHint)) {
        hint->setWidth(width - 100);
        hint->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        hint->setAnchorPoint({0, 0});
        hint->setPosition(kInnerMargin, y);
        panel->addChild(hint);
        y += hint->getContentSize().height;
    }
    y += 20;
    emailBox = makeBox({width - 100, 100}, "Ваш e-mail", boxFont);
    if (emailBox) {
        emailBox->setInputMode(engine::EditBox::InputMode::EMAIL_ADDRESS);
        // Prefilled whole; the limit applies to what is typed afterwards.
        emailBox->setText(ApiManager::getInstance()->userInfo.user_email);
        emailBox->setMaxLength(kEmailMaxLength);
        emailBox->setDelegate(this);
        emailBox->setPosition(width / 2, y);
        panel->addChild(emailBox);
    }
    y += 100;
    // The height is known only now. The panel's anchor is its top centre, so it extends downwards
    // from `top`, while the children keep their places measured from its lower left corner.
    panel->setContentSize({width, y + 50});
}

void FeedbackView::screenshotCaptured(bool succeeded, const std::string& path) {
    // The form works without a picture: screenshotPath stays empty and the message goes out with
    // no file.
    if (!succeeded || !panel) {
        return;
    }
    // A picture of an earlier capture may be cached under the same name.
    engine::TextureCache::getInstance().removeTextureForKey(path);
    auto picture = engine::Sprite::create(path);
    if (!picture) {
        return;
    }
    // Set as soon as the picture has loaded: if the caption cannot be made, only the preview is
    // lost and the file is still sent.
    screenshotPath = path;
    const float s = ScreenConfig::getScaledpi();
    auto caption = makeLabel("скриншот:", 30 * s * 0.9f, kScreenshotCaption);
    if (!caption) {
        return;
    }
    caption->setAnchorPoint({0, 1});
    caption->setPosition(kInnerMargin, bottomLineY - 20);
    panel->addChild(caption);
    // Height left for the picture after the gaps: 20 under the line, 10 under the caption, 20 at
    // the panel's bottom. With the line at 270 and a caption 40 high that is 180, so a picture
    // 1800 high is scaled to 0.1.
    const float room = bottomLineY - 20 - caption->getContentSize().height - 10 - 20;
    // Keeps the scale positive and avoids a division by zero; otherwise the picture keeps its own
    // size.
    if (room > 0 && picture->getContentSize().height > 0) {
        picture->setScale(room / picture->getContentSize().height);
    }
    picture->setAnchorPoint({0, 0});
    picture->setPosition(kInnerMargin, 20);
    picture->setName("screenshot");
    panel->addChild(picture);
}

std::string FeedbackView::buildDetails() const {
    ApiManager* api = ApiManager::getInstance();
    const std::string site = engine::BuildSettings::getInstance().get("site_base_url");
    std::string details;
    if (!api->isSignedIn()) {
        details = "Юзер не залогинен \n";
    } else {
        details = "Страница пользователя:\u00A0" + site + "/user/" +
                  std::to_string(api->userInfo.ID) + "\n";
    }
    if (isFromTraining || isFromVideo) {
        // Course and lesson are read when the message is sent, not when the form was opened.
        const std::string course = LessonHelper::getCurrentCourseKEY();
        details += site + "/teacher" + api->getCoursePreviewInfo(course).link +
                   "?lesson=" + std::to_string(LessonHelper::getCurrentLessonID(course)) +
                   "&atom=" + (atomId == -1 ? std::string() : std::to_string(atomId));
        // testIndex counts from 0 and the link from 1. Lesson 7, atom 15 and testIndex 2 give
        // "?lesson=7&atom=15&test=3"; an atomId of -1 leaves "&atom=" without a value.
        if (isFromTraining && testIndex >= 0) {
            details += "&test=" + std::to_string(testIndex + 1);
        }
    }
    host::HostBridge& host = host::getHost();
    details += " \nВерсия клиента: " + host.getApplicationVersion() + " \n";
    details += "Версия прошивки: " + host.getOSVersion() + " \n";
    return details;
}

void FeedbackView::showError(const std::string& text) {
    engine::Application::getInstance().showMessageBox(text, "Ошибка");
}

void FeedbackView::sendFeedback(engine::Ref*, engine::Widget::TouchEventType event) {
    // `closing` stops a tap during the slide-out; the null tests cover controls that buildPanel
    // could not make.
    if (event != TouchEventType::ENDED || closing || !messageBox || !emailBox || !sendButton ||
        !sendButton->isEnabled()) {
        return;
    }
    closeKeyboards();
    const std::string email = emailBox->getText();
    const std::string message = messageBox->getText();
    // Both checks come before the lock, so a rejected form leaves the button free for the next
    // press.
    if (email.empty() || message.empty()) {
        showError("Все поля являются обязательными");
        return;
    }
    if (!ZintraStringUtils::isEmailFormat(email)) {
        showError("Неверный формат почты");
        return;
    }
    if (!sendLock.lock(sendButton.get())) {
        return;
    }
    showLoader();
    const std::string url = BaseUrlHelper::getBaseUrl() + "/api/feedback/feedback.php" +
                            ZintraStringUtils::statsString(false);
    // Keeps the form alive until the reply, even if the user closes it meanwhile, because the
    // reply still uses its loader and lock.
    engine::RefPtr<FeedbackView> self(this);
    PostFileHelper::postFile(url, screenshotPath, email, message, buildDetails(),
                             [self](bool delivered) {
                                 self->removeLoader();
                                 if (!delivered) {
                                     self->sendLock.unlock();  // the form stays for a new try
                                     return;
                                 }
                                 // Must be set before close(), which saves the message text for
                                 // the next form unless `sent` is true. If the form was closed
                                 // earlier, close() returns at once.
                                 self->sent = true;
                                 unsentMessage().text.clear();  // also when closed while sending
                                 self->close();
                             });
}

void FeedbackView::close() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (closing) {
        return;
    }
    // Set before anything else, so a second call from the cross, the back key or a late reply
    // cannot start another slide or run the callback twice.
    closing = true;
    closeKeyboards();
    if (messageBox) {
        // Replaces the stored message in any case, so emptying the box before closing also drops
        // older text.
        unsentMessage() = {ApiManager::getInstance()->userInfo.ID,
                           sent ? std::string() : messageBox->getText()};
    }
    BackKeyAndroidHelper::removeBackKeyPopupCallback(this);
    // Ends a slide-in that is still running, which would pull against the slide-out. It has to
    // precede runAction, or it would stop the new action too.
    stopAllActions();
    const float height = getContentSize().height;
    engine::RefPtr<FeedbackView> self(this);
    runAction(
        engine::Sequence::create(engine::EaseExponentialOut::create(engine::MoveTo::create(
                                     kSlideSeconds, {getPosition().x, getPosition().y - height})),
                                 engine::CallFunc::create([self] {
                                     // Runs while the form is still in the tree. The copy keeps
                                     // the function alive if the callback replaces or clears
                                     // close_callback, and `self` keeps the form valid through
                                     // removeFromParent.
                                     if (self->close_callback) {
                                         auto callback = self->close_callback;
                                         callback();
                                     }
                                     self->removeFromParent();
                                 })));
}

void FeedbackView::closeKeyboards() {
    if (messageBox) {
        messageBox->closeKeyboard();
    }
    if (emailBox) {
        emailBox->closeKeyboard();
    }
}

void FeedbackView::editBoxEditingDidBegin(engine::EditBox* box) {
    // Starting in one box closes the other's keyboard, so the two are not edited at once.
    if (box == messageBox.get() && emailBox) {
        emailBox->closeKeyboard();
    } else if (box == emailBox.get() && messageBox) {
        messageBox->closeKeyboard();
    }
}

void FeedbackView::editBoxEditingDidEnd(engine::EditBox* box) {
    // The keyboard closes with the edit. The other box may be editing only because it has
    // just taken the keyboard over (its start ended this edit): it keeps it.
    box->closeKeyboard();
}

void FeedbackView::editBoxReturn(engine::EditBox*) {
    closeKeyboards();
}
