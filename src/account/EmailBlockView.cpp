/*
 * Builds a popup panel holding one text and one send button, and runs the request behind that
 * button. The panel is sized from its contents, so layout works out a height first and places the
 * text last. A finished tap takes the button lock, shows the loader and calls the API; its two
 * callbacks then end the loader. Success closes the popup, while failure frees the button.
 */
#include "account/EmailBlockView.h"

#include "api/ApiManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/text/Label.h"
#include "ui/ZintraButton.h"

namespace {

constexpr float kTextMargin = 200;
constexpr float kButtonMargin = 100;
constexpr float kPadding = 100;
constexpr float kGap = 75;

const char* const kText =
    "Чтобы продолжить занятия, вам нужно подтвердить ваш email. Письмо для активации "
    "находится в вашем почтовом ящике. Если вы не можете найти письмо, мы вышлем его вам "
    "повторно.";

}  // namespace

engine::RefPtr<EmailBlockView> EmailBlockView::create() {
    engine::RefPtr<EmailBlockView> popup = engine::adoptRef(new EmailBlockView());
    return popup->init() ? popup : nullptr;
}

void EmailBlockView::initUI() {
    ZintraBasePopup::initUI();
    const float width = content->getContentSize().width;
    const float scaledpi = ScreenConfig::getScaledpi();

    auto text = engine::Label::createWithSystemFont(kText, "SegoeUI", 70 * scaledpi * 0.9f,
                                                    {width - kTextMargin, 0},
                                                    engine::TextHAlignment::CENTER);
    text->setName("text");
    text->setTextColor(engine::Color4B(kTextColor, 255));
    text->setAnchorPoint({0.5f, 1});

    auto button = ZintraButton::create("Выслать активационное письмо");
    // Worked example: a text 300 high gives 100 + 300 + 100 = 500, and a button 150 high adds 150
    // + 75, so the panel is 725 high. The button then spans 100 to 250 and the text 325 to 625,
    // which leaves the gap of 75 between them.
    float height = kPadding + text->getContentSize().height + kPadding;
    if (button) {
        button->setgreen();
        button->setName("send");
        button->setContentSize({width - kButtonMargin, button->getContentSize().height});
        button->setAnchorPoint({0.5f, 0});
        button->setPosition(width / 2, kPadding);
        button->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType type) {
                sendEmail(sender, type);
            });
        height += button->getContentSize().height + kGap;
        content->addChild(button);
    }
    content->setContentSize({width, height});
    // The text hangs from the top edge, so this has to follow the last change to the height.
    text->setPosition(width / 2, height - kPadding);
    content->addChild(text);

    runBackAnimation();
    runContentAnimation();
}

void EmailBlockView::sendEmail(engine::Ref* sender, engine::Widget::TouchEventType type) {
    // The lock is tried last, so touch phases before the release, or a tap while the popup is
    // closing, never take it.
    if (type != engine::Widget::TouchEventType::ENDED || isClosing() ||
        !sendLock_.lock(dynamic_cast<engine::Widget*>(sender))) {
        return;
    }
    showLoader();
    // Both callbacks hold this strong reference, so the popup can be closed during the request and
    // still be there when the answer arrives.
    engine::RefPtr<EmailBlockView> self(this);
    ApiManager::getInstance()->sendActivationEmail(
        [self] {
            self->removeLoader();
            engine::Application::getInstance().showMessageBox(
                "Мы выслали вам письмо. Пожалуйста, проверьте почту.", "");
            self->close();  // the button stays locked while the popup leaves
        },
        [self] {
            self->sendLock_.unlock();
            self->removeLoader();
            engine::Application::getInstance().showMessageBox(
                "Не удалось отправить письмо. Проверьте подключение к интернету и попробуйте "
                "ещё раз.",
                "");
        });
}
