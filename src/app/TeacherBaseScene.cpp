/*
 * Sizes and places a screen by its entry's layout, then supplies the title bars, loader and back
 * rule that screens share. `init` comes first: it fixes the type and the content size, and the
 * `initUI` it ends with can build a title bar from them. The `initTopPanel` variants stack, each
 * calling the simpler one and adding a button to the `titleBar` that one made. Panel heights and
 * colours come and go through `SceneManager`, so its base scene must exist before a screen is
 * made.
 */
#include "app/TeacherBaseScene.h"

#include "app/LoaderSlot.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "app/StatusBarHelper.h"
#include "app/TitleBarParts.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "host/HostBridge.h"

namespace {

constexpr float kBackIconShare = 0.45f;
constexpr float kFeedbackIconShare = 0.45f;
constexpr float kCrossIconShare = 0.5f;
constexpr int kLoaderZ = 1;

// The square button side of a bar of `barHeight`: the part below the status bar.
float buttonSide(float barHeight) {
    return barHeight - StatusBarHelper::getSystemStatusBarHeight();
}

}  // namespace

TeacherBaseScene::TeacherBaseScene() : screenSize(ScreenConfig::getScreenSize()) {}

bool TeacherBaseScene::init(SceneType type) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Node::init()) {
        return false;
    }
    sceneType = type;
    setAnchorPoint({0, 0});
    const float top = SceneManager::getTopPanelHeight();
    const float bottom = SceneManager::getBottomPanelHeight();
    // Take a screen of 1536 × 2048, a top panel of 150 and a tab bar of 200: `Tabbed` gives a
    // height of 1698 starting at y 200, `TopPanel` gives 1898 starting at 0, and the other two
    // take all 2048.
    switch (SceneManager::screenLayout(type)) {
        case ScreenLayout::Fullscreen:
            SceneManager::setTopPanelVisible(false);
            SceneManager::setBottomPanelVisible(false);
            setContentSize(screenSize);
            setPosition(0, 0);
            break;
        case ScreenLayout::TopPanel:
            setContentSize({screenSize.width, screenSize.height - top});
            setPosition(0, 0);
            SceneManager::setTopPanelVisible(true);
            SceneManager::setBottomPanelVisible(false);
            break;
        case ScreenLayout::FromBottom:
            // The panels are left alone: the screen under the sheet still needs them as they are
            // when the sheet goes away.
            setContentSize(screenSize);
            setPosition(0, 0);
            break;
        case ScreenLayout::Tabbed:
            setContentSize({screenSize.width, screenSize.height - top - bottom});
            setPosition(0, bottom);
            SceneManager::setTopPanelVisible(true);
            SceneManager::setBottomPanelVisible(true);
            break;
    }
    // Last, so that an override finds type, size and position set. It cannot move to the
    // constructor, where a virtual call would not reach the subclass.
    initUI();
    return true;
}

void TeacherBaseScene::initTopPanel(const engine::Color3B& barColor, const std::string& title,
                                    const engine::Color3B& titleColor) {
    // A second call replaces the whole bar, buttons included, so a screen can call again to change
    // its title.
    if (titleBar) {
        titleBar->removeFromParent();
        titleBar.reset();
    }
    SceneManager::setTopPanelColor(barColor);
    const float width = getContentSize().width;
    const float height = SceneManager::getTopPanelHeight();
    const float side = buttonSide(height);
    titleBar = engine::Layout::create();
    titleBar->setContentSize({width, height});
    titleBar->setAnchorPoint({0, 0});
    // Just above the screen's own area, which is where the top panel begins for `Tabbed` and
    // `TopPanel`: 200 + 1698 = 1898 in a 2048 high screen. On a screen of full height the bar
    // would lie beyond the top edge.
    titleBar->setPosition(0, getContentSize().height);
    addChild(titleBar);

    // One square is kept free at both ends even without buttons, so the title stays centred: 1536
    // − 2 × 150 leaves 1236.
    auto label = title_bar::createTitle(title, titleColor, width - 2 * side, side);
    label->setName("title");
    label->setPosition(width / 2, side / 2);
    titleBar->addChild(label);
}

void TeacherBaseScene::initTopPanelWithBack(const engine::Color3B& barColor,
                                            const std::string& title,
                                            const engine::Color3B& titleColor) {
    initTopPanel(barColor, title, titleColor);
    const float side = buttonSide(titleBar->getContentSize().height);
    // `back` usually replaces this screen, which frees it at once: the tap holds the screen
    // until `back` returns. A weak reference, so the button does not keep its screen alive.
    const engine::WeakPtr<TeacherBaseScene> screen(this);
    auto button = title_bar::createIconButton(side, "whiteArrow2.png", kBackIconShare, [screen] {
        if (const auto held = screen.lock()) {
            held->back();
        }
    });
    button->setName("back");
    button->setAnchorPoint({0, 0});
    button->setPosition(0, 0);
    titleBar->addChild(button);
}

void TeacherBaseScene::initTopPanelWithFeedbackAndBack(const engine::Color3B& barColor,
                                                       const std::string& title,
                                                       const engine::Color3B& titleColor,
                                                       std::function<void()> onFeedback) {
    initTopPanelWithBack(barColor, title, titleColor);
    const float side = buttonSide(titleBar->getContentSize().height);
    // The button keeps `onFeedback` for its lifetime; a strong reference to the screen inside it
    // would form a cycle and keep the screen alive.
    auto button = title_bar::createIconButton(side, "feedback.png", kFeedbackIconShare,
                                              std::move(onFeedback));
    button->setName("feedback");
    button->setAnchorPoint({1, 0});
    button->setPosition(titleBar->getContentSize().width, 0);
    titleBar->addChild(button);
}

engine::RefPtr<engine::LayerColor> TeacherBaseScene::createBottomSceneTopPanel(
    const engine::Color3B& barColor, const std::string& title, std::function<void()> onClose) {
    const float width = ScreenConfig::getScreenSize().width;
    // As high as the shared top panel, so the sheet's bar matches the bars of other screens.
    const float height = SceneManager::getTopPanelHeight();
    const float side = buttonSide(height);
    auto bar = engine::LayerColor::create(engine::Color4B(barColor, 255), width, height);
    // The bar's colour is its own: the title and the cross keep theirs.
    bar->setCascadeColorEnabled(false);

    // Wrapped to the free width and shrunk, like every title bar, until it fits the bar.
    auto label = title_bar::createTitle(title, {255, 255, 255}, width - 2 * side, side);
    label->setName("title");
    label->setPosition(width / 2, side / 2);
    bar->addChild(label);

    // No handler is passed here because the one added below needs the sender, to switch off the
    // button that was tapped.
    auto button = title_bar::createIconButton(side, "cross_thin.png", kCrossIconShare, nullptr);
    button->addClickEventListener([onClose = std::move(onClose)](engine::Ref* sender) {
        // Touch is turned off only after this touch has been delivered.
        auto* pressed = static_cast<engine::Layout*>(sender);
        // Scheduled before `onClose` runs, since closing may free the button and `pressed` must
        // not be used after that.
        pressed->scheduleOnce([pressed](float) { pressed->setTouchEnabled(false); }, 0,
                              "close_once");
        if (onClose) {
            onClose();
        }
    });
    button->setName("close");
    button->setAnchorPoint({1, 0});
    button->setPosition(width, 0);
    bar->addChild(button);
    return bar;
}

void TeacherBaseScene::showLoader() {
    loader_slot::show(*this, loader, kLoaderZ);
}

void TeacherBaseScene::removeLoader() {
    loader_slot::remove(loader);
}

void TeacherBaseScene::back() {
    // Without an entry the key does nothing. An override that does not call this version drops the
    // entry's back rule for its screen.
    const ScreenEntry* entry = SceneManager::screenEntry(sceneType);
    if (entry != nullptr && entry->back == ScreenBack::LeavesTheApp) {
        host::getHost().showHomescreen();
    }
}
