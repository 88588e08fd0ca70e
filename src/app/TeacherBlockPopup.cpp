/*
 * Builds the popup that asks for a newer app version and sends the user to the store. create()
 * runs the inherited init(), which calls the initUI() override here to size the panel, fill it and
 * start the opening animations. init() registers the base's tap handler before it calls initUI(),
 * so the empty listener set here takes its place. The minimum version is read from ApiManager
 * once, while the popup is built, so the teacher config has to be filled before create().
 */
#include "app/TeacherBlockPopup.h"

#include <algorithm>
#include <string>

#include "api/ApiManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"

namespace {

constexpr engine::Color3B kTextColor{50, 50, 50};
constexpr float kContentHeightMargin = 1100;
// Keeps title, text and button apart on screens lower than the layout was made for.
constexpr float kSmallestContentHeight = 600;
const char* const kTitle = "Требуется обновление";
const char* const kBody =
    "В приложении произошли значительные изменения.\n\nЧтобы продолжить пользоваться "
    "приложением, установите, пожалуйста, обновление версии ";
const char* const kButtonTitle = "Установить обновление";

engine::RefPtr<engine::Label> createText(const std::string& text, const std::string& font,
                                         float size, float wrapWidth) {
    // A height of 0 lets the label grow with its wrapped lines; only the width is fixed.
    auto label = engine::Label::createWithSystemFont(text, font, size, {wrapWidth, 0},
                                                     engine::TextHAlignment::CENTER);
    label->setTextColor(engine::Color4B(kTextColor, 255));
    label->setAnchorPoint({0.5f, 0.5f});
    return label;
}

// The standard green text button: the look of the product's green button.
engine::RefPtr<engine::Button> createGreenButton(const std::string& title) {
    const float scaledpi = ScreenConfig::getScaledpi();
    auto button = engine::Button::create("buttons/buttongreen.png", "buttons/button_prd.png");
    button->setScale9Enabled(true);
    button->setTitleFontName("SegoeUI");
    button->setTitleFontSize(50 * scaledpi * 0.85f);
    button->setTitleColor({255, 255, 255});
    button->setTitleText(title);
    // Measured after font, size and text are set, since the width depends on all three. A title
    // 300 wide gives a button of 350; one 30 wide would give 80 and is raised to 100.
    const float titleWidth = button->getTitleLabel()->getContentSize().width;
    button->setContentSize({std::max(titleWidth + 50, 100.0f), 125 * scaledpi});
    return button;
}

}  // namespace

engine::RefPtr<TeacherBlockPopup> TeacherBlockPopup::create() {
    engine::RefPtr<TeacherBlockPopup> popup = engine::adoptRef(new TeacherBlockPopup());
    return popup->init() ? popup : nullptr;
}

void TeacherBlockPopup::initUI() {
    ZintraBasePopup::initUI();
    const engine::Size screen = ScreenConfig::getScreenSize();
    const float scaledpi = ScreenConfig::getScaledpi();
    // A screen 1920 high gives a panel of 1920 - 1100 = 820. One 1500 high would give 400 and is
    // raised to 600, where title, text and button are centred at heights 480, 300 and 120.
    const engine::Size size(screen.width - 200,
                            std::max(screen.height - kContentHeightMargin, kSmallestContentHeight));
    content->setContentSize(size);

    auto title = createText(kTitle, "SegoeUI-Bold", 70 * 0.9f * scaledpi, size.width - 80);
    title->setName("title");
    title->setPosition(size.width / 2, size.height - 120);
    content->addChild(title);

    const std::string minVersion = ApiManager::getInstance()->teacherConfig.MinVersion;
    auto body = createText(kBody + minVersion, "SegoeUI", 50 * 0.85f * scaledpi, size.width - 50);
    body->setName("body");
    body->setPosition(size.width / 2, size.height / 2);
    content->addChild(body);

    auto button = createGreenButton(kButtonTitle);
    button->setName("install");
    button->setPosition(size.width / 2, 120);
    button->addTouchEventListener(
        [this](engine::Ref* sender, TouchEventType type) { openAppStore(sender, type); });
    content->addChild(button);

    setLocalZOrder(50);
    // Touches outside the panel are swallowed and do nothing: the popup cannot be left.
    addTouchEventListener([](engine::Ref*, TouchEventType) {});
    runBackAnimation();
    runContentAnimation();
}

void TeacherBlockPopup::openAppStore(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type != TouchEventType::ENDED) {
        return;
    }
    const std::string url = engine::BuildSettings::getInstance().get("store_url");
    // An empty setting skips openURL() altogether. Either failure only leaves a log line, and the
    // popup stays up, so the button can be tapped again.
    if (url.empty() || !engine::Application::getInstance().openURL(url)) {
        engine::log("TeacherBlockPopup: the store page could not be opened");
    }
}
