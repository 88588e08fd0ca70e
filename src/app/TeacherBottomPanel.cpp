/*
 * Builds a two-tab bar and switches screens when a tab is tapped. Touch areas, icons and labels
 * sit in three parallel lists whose index is the tab number, which is also the tag on each area. A
 * touch reaches `press`, which finds the tab by that tag, tints it while it is held and, at the
 * end, selects it and replaces the scene. `setActiveBtn` resets both tabs before marking one, and
 * `updateUserAvatar` places the photo by the profile icon, so the tabs must exist before either
 * runs.
 */
#include "app/TeacherBottomPanel.h"

#include <string>

#include "api/ApiManager.h"
#include "app/SafeAreaInsetsHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/MainThread.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "ui/NodeUtils.h"

namespace {

// Height without the bottom safe-area inset, which `init` adds: an inset of 60 gives a panel 260
// high.
constexpr float kBarHeight = 200;
// Measured from a screen edge to the centre of the nearest tab, not to its side.
constexpr float kTabMargin = 300;
constexpr float kTabWidth = 150;
constexpr float kTabAreaWidth = 2 * kTabWidth;
constexpr float kAvatarSide = 100;
constexpr engine::Color3B kLabelColor{50, 50, 50};
constexpr engine::Color3B kActiveColor{5, 170, 239};
const char* const kTabTitles[] = {"Занятия", "Кабинет"};

// Tabs count from 0 but the pictures from 1, so tab 0 uses "tab1.png".
std::string normalTexture(int tab) {
    return "tab" + std::to_string(tab + 1) + ".png";
}

std::string pressedTexture(int tab) {
    return "tab" + std::to_string(tab + 1) + "-a.png";
}

void paint(engine::Label* label, const engine::Color3B& color) {
    label->setTextColor(engine::Color4B(color, 255));
}

// Where the user's small photo lives: the picture server's user-photo folder (a setting
// ending in "/userphoto/"), the id, "-75.jpg".
std::string smallPhotoUrl(int userId) {
    // The slash is added only when the setting lacks it, so both spellings of the folder give
    // ".../userphoto/7-75.jpg" for id 7.
    std::string base = engine::BuildSettings::getInstance().get("userphoto_base_url");
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    return base + std::to_string(userId) + "-75.jpg";
}

}  // namespace

engine::RefPtr<TeacherBottomPanel> TeacherBottomPanel::create() {
    engine::RefPtr<TeacherBottomPanel> panel = engine::adoptRef(new TeacherBottomPanel());
    return panel->init() ? panel : nullptr;
}

bool TeacherBottomPanel::init() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!Layout::init()) {
        return false;
    }
    const float inset = SafeAreaInsetsHelper::getBottom();
    const float scaledpi = ScreenConfig::getScaledpi();
    const float width = ScreenConfig::getScreenSize().width;
    const float height = kBarHeight + inset;
    setContentSize({width, height});
    setBackGroundColorType(BackGroundColorType::SOLID);
    setBackGroundColor({255, 255, 255});

    const float lineHeight = 4 * scaledpi;
    auto line = engine::LayerColor::create(engine::Color4B(0, 0, 0, 25), width, lineHeight);
    line->setAnchorPoint({0, 0});
    // Anchored at its lower-left corner, so subtracting its own height keeps the line inside the
    // panel's top edge.
    line->setPosition(0, height - lineHeight);
    addChild(line);

    for (int tab = 0; tab < 2; ++tab) {
        // On a screen 1080 wide the centres fall at 300 and 780, and the areas, 300 wide each,
        // cover 150–450 and 630–930 without overlapping.
        const float x = kTabMargin + (width - 2 * kTabMargin) * static_cast<float>(tab);
        // The tab's touch area: its icon, its label and the bar's height around them.
        auto area = engine::Layout::create();
        area->setContentSize({kTabAreaWidth, height});
        area->setAnchorPoint({0.5f, 0});
        area->setPosition(x, 0);
        area->setTag(tab);
        area->setTouchEnabled(true);
        // Captures the bare pointer because the panel holds the area that holds this listener; a
        // counted reference would form a cycle.
        area->addTouchEventListener(
            [this](engine::Ref* sender, TouchEventType type) { press(sender, type); });
        addChild(area);

        // The icon shows the tab's state; the area takes its touches.
        auto button = engine::Button::create(normalTexture(tab), pressedTexture(tab));
        // The terms add up to `inset` + 120, so the icon keeps its height above the safe area on
        // every device: an inset of 60 gives 180.
        button->setPosition(x, 20 + height / 2 + inset / 2);
        // Guards the division when the picture has no width.
        if (const float own = button->getContentSize().width; own > 0) {
            button->setScale(kTabWidth / own);
        }
        button->setTag(tab);
        button->setTouchEnabled(false);
        button->setBright(false);  // the active tab is disabled but must not look dimmed
        addChild(button);

        auto label =
            engine::Label::createWithSystemFont(kTabTitles[tab], "SegoeUI", 30 * scaledpi * 0.9f);
        paint(label.get(), kLabelColor);
        label->setAnchorPoint({0.5f, 0});
        label->setPosition(x, inset + 20);
        addChild(label);

        // Appended in tab order, which keeps index and tag equal.
        areas.push_back(area);
        buttons.push_back(button);
        labels.push_back(label);
    }
    setActiveBtn(Courses);
    updateUserAvatar();
    return true;
}

void TeacherBottomPanel::setActiveBtn(int index) {
    for (size_t tab = 0; tab < buttons.size(); ++tab) {
        const int number = static_cast<int>(tab);
        buttons[tab]->loadTextures(normalTexture(number), pressedTexture(number), "");
        buttons[tab]->setEnabled(true);
        areas[tab]->setEnabled(true);
        paint(labels[tab].get(), kLabelColor);
    }
    // Checked after the reset, so an index such as -1 leaves no tab selected.
    if (index < 0 || static_cast<size_t>(index) >= buttons.size()) {
        return;
    }
    const auto tab = static_cast<size_t>(index);
    // The active picture serves all three states, so disabling the button does not change how it
    // looks.
    buttons[tab]->loadTextures(pressedTexture(index), pressedTexture(index), pressedTexture(index));
    buttons[tab]->setEnabled(false);
    // The area is what receives touches, so disabling the icon alone would leave the current tab
    // tappable.
    areas[tab]->setEnabled(false);
    paint(labels[tab].get(), kActiveColor);
}

void TeacherBottomPanel::press(engine::Ref* sender, engine::Widget::TouchEventType type) {
    auto* area = static_cast<engine::Widget*>(sender);
    const int tab = area->getTag();
    engine::Label* label = getTabLabel(tab);
    engine::Button* button = getTabButton(tab);
    // A tag that names no tab gives null from both getters and ends here.
    if (label == nullptr || button == nullptr) {
        return;
    }
    switch (type) {
        case TouchEventType::BEGAN:
        case TouchEventType::MOVED:
            // Follows the area's own highlight, so label and icon change together as the finger
            // moves.
            paint(label, area->isHighlighted() ? kActiveColor : kLabelColor);
            button->setHighlighted(area->isHighlighted());
            break;
        case TouchEventType::CANCELED:
            paint(label, kLabelColor);
            button->setHighlighted(false);
            break;
        case TouchEventType::ENDED:
            button->setHighlighted(false);
            // The bar is updated before the scene is replaced.
            setActiveBtn(tab);
            SceneManager::replaceScene(tab == Profile ? SceneType::ProfileScene
                                                      : SceneType::CourseListScene);
            break;
    }
}

void TeacherBottomPanel::updateUserAvatar() {
    ENGINE_ASSERT_MAIN_THREAD();
    auto* api = ApiManager::getInstance();
    if (!api->isSignedIn()) {
        return;
    }
    // Earlier copies are removed by name, so repeated calls do not stack photos; on the first call
    // there is nothing to remove.
    removeChildByName("avatar");
    removeChildByName("mask");
    const engine::Vec2 place = buttons[Profile]->getPosition();
    auto avatar =
        NodeUtils::getSpriteFromURL(smallPhotoUrl(api->userInfo.ID), {kAvatarSide, kAvatarSide},
                                    nullptr, {0.5f, 0.5f}, nullptr);
    avatar->setAnchorPoint({0.5f, 0.5f});
    avatar->setName("avatar");
    avatar->setPosition(place);
    addChild(avatar);
    if (auto mask = engine::Sprite::create("res/avatar_mask.png")) {
        if (const float own = mask->getContentSize().width; own > 0) {
            mask->setScale(kAvatarSide / own);
        }
        mask->setName("mask");
        mask->setPosition(place);
        // Added after the photo so that it is drawn over it.
        addChild(mask);
    }
}

// Null for an index outside the tabs; the sign is tested before the conversion to an unsigned
// type.
engine::Button* TeacherBottomPanel::getTabButton(int index) const {
    return index >= 0 && static_cast<size_t>(index) < buttons.size()
               ? buttons[static_cast<size_t>(index)].get()
               : nullptr;
}

engine::Label* TeacherBottomPanel::getTabLabel(int index) const {
    return index >= 0 && static_cast<size_t>(index) < labels.size()
               ? labels[static_cast<size_t>(index)].get()
               : nullptr;
}
