/*
 * Builds one node tree and swaps screens inside it, leaving the engine's running scene in place.
 * `initBaseScene` has to run first, because `replaceScene` and the popup calls add to the nodes it
 * creates. `loadFirstScene` then picks a type, and `replaceScene` turns it into a screen through
 * the entry table and `initLayer`. The static references hold the fixed parts of the tree, while
 * the current screen is held weakly and lives through its place in `mainFrame`. `reset` clears
 * those references but leaves the entry table alone.
 */
#include "app/SceneManager.h"

#include <map>

#include "api/ApiManager.h"
#include "app/BackKeyAndroidHelper.h"
#include "app/ScreenConfig.h"
#include "app/StartEmptyScene.h"
#include "app/StatusBarHelper.h"
#include "app/TeacherBaseScene.h"
#include "app/TeacherBlockPopup.h"
#include "app/TeacherBottomPanel.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "engine/storage/SettingsStore.h"
#include "host/HostBridge.h"
#include "media/AudioPlayer.h"
#include "ui/Utils.h"

engine::RefPtr<engine::Scene> SceneManager::mainScene;
engine::RefPtr<engine::Layout> SceneManager::mainFrame;
engine::RefPtr<engine::LayerColor> SceneManager::topPanel;
engine::RefPtr<engine::Node> SceneManager::bottomPanel;
engine::RefPtr<engine::Layout> SceneManager::lockContentLayout;
engine::RefPtr<engine::Layout> SceneManager::lockAllLayout;
// Weak, so a screen taken out of `mainFrame` can be freed at once; users lock it and treat null as
// "no screen".
engine::WeakPtr<TeacherBaseScene> SceneManager::currentScene;

namespace {

const char* const kEmptySceneShownKey = "empty_scene_shown";
const char* const kLastOpenedSceneKey = "last_opened_scene";

constexpr engine::Color3B kTopPanelColor{5, 170, 239};
constexpr float kTopPanelBaseHeight = 150;
constexpr int kMainFrameZ = 0;
// Equal to `kBottomSceneZ` but under another parent: this lock sits in `mainFrame`, while screens
// from the bottom sit in `mainScene`, so the two are not ordered against each other.
constexpr int kLockContentZ = 1;
constexpr int kBottomSceneZ = 1;
constexpr int kPopupZ = 5;
constexpr int kLockAllZ = 10;
// Over every other popup and the touch lock: the app cannot be used until it is updated.
constexpr int kUpdatePopupZ = 50;

// Built at the first call, so entries can be registered at any point of start-up. The map is
// ordered by type, which gives `registeredSceneTypes` its ascending order.
std::map<SceneType, ScreenEntry>& screenEntries() {
    static std::map<SceneType, ScreenEntry> entries;
    return entries;
}

// The shell's own screen, shown before anything is known of the learner.
const ScreenEntry& startPlaceholderEntry() {
    static const ScreenEntry entry{SceneType::StartEmptyScene,
                                   "StartEmptyScene",
                                   ScreenLayout::Fullscreen,
                                   ScreenBack::Stays,
                                   false,
                                   [](SceneType type) -> engine::RefPtr<TeacherBaseScene> {
                                       return StartEmptyScene::create(type);
                                   }};
    return entry;
}

int typeNumber(SceneType type) {
    return static_cast<int>(type);
}

bool isSignedIn() {
    return ApiManager::getInstance()->isSignedIn();
}

}  // namespace

// --- the base scene ---

engine::RefPtr<engine::Layout> SceneManager::createTouchLock() {
    auto lock = engine::Layout::create();
    lock->setContentSize(ScreenConfig::getScreenSize());
    lock->setAnchorPoint({0, 0});
    lock->setPosition(0, 0);
    lock->setTouchEnabled(true);
    // Swallowing is what makes this a lock: while visible it keeps touches from the nodes beneath.
    // Hidden, as it starts, it blocks nothing.
    lock->setSwallowTouches(true);
    lock->setVisible(false);
    return lock;
}

void SceneManager::initBaseScene() {
    ENGINE_ASSERT_MAIN_THREAD();
    // `ScreenConfig` must have its metrics by now: the sizes below are computed once here.
    const engine::Size screen = ScreenConfig::getScreenSize();
    mainScene = engine::Scene::create();
    mainFrame = engine::Layout::create();
    mainFrame->setContentSize(screen);
    mainFrame->setAnchorPoint({0, 0});
    mainFrame->setPosition(0, 0);
    mainScene->addChild(mainFrame, kMainFrameZ);

    // With no status bar this is 150 × 1.35 = 202.5 units on a phone and 150 on a tablet.
    const float topHeight = StatusBarHelper::getSystemStatusBarHeight() +
                            kTopPanelBaseHeight * ScreenConfig::getScaledpi();
    topPanel =
        engine::LayerColor::create(engine::Color4B(kTopPanelColor, 255), screen.width, topHeight);
    topPanel->setAnchorPoint({0, 0});
    // Positions count from the bottom edge: on a screen 2048 high with a panel of 150 the panel
    // starts at 1898 and ends at the top.
    topPanel->setPosition(0, screen.height - topHeight);
    mainFrame->addChild(topPanel);

    // A missing tab bar does not stop the launch: `bottomPanel` stays null, its height counts as
    // 0, and tabbed screens then reach down to the screen's edge.
    if (auto panel = TeacherBottomPanel::create()) {
        panel->setAnchorPoint({0, 0});
        panel->setPosition(0, 0);
        mainFrame->addChild(panel);
        bottomPanel = panel;
    } else {
        engine::log("SceneManager: the tab bar could not be built");
    }

    lockContentLayout = createTouchLock();
    mainFrame->addChild(lockContentLayout, kLockContentZ);
    lockAllLayout = createTouchLock();
    mainScene->addChild(lockAllLayout, kLockAllZ);

    // The engine's own back key (Escape on a desktop) takes the same road as the host's.
    engine::Director::getInstance().getEventDispatcher().addListener(
        engine::BackKeyListener::create([] { BackKeyAndroidHelper::executeCallback(); }),
        mainScene.get());

    engine::Director::getInstance().runWithScene(mainScene);
}

void SceneManager::reset() {
    // The back-key callback goes first, while the screen it was set for may still exist; the node
    // references follow from children to parents.
    BackKeyAndroidHelper::reset();
    currentScene = nullptr;
    lockAllLayout.reset();
    lockContentLayout.reset();
    bottomPanel.reset();
    topPanel.reset();
    mainFrame.reset();
    mainScene.reset();
}

void SceneManager::loadFirstScene() {
    ENGINE_ASSERT_MAIN_THREAD();
    auto& settings = engine::SettingsStore::getInstance();
    SceneType first = SceneType::MainIntroView;
    if (!isSignedIn()) {
        // A signed-out first run comes through here twice: once to show the placeholder and start
        // the refresh, then again from `onStartRefreshEnded`, when the flag is set and the intro
        // is chosen.
        if (!settings.getBool(kEmptySceneShownKey, false)) {
            replaceScene(SceneType::StartEmptyScene);
            // The same handler serves both outcomes, so a failed refresh also leads on from the
            // placeholder.
            ApiManager::getInstance()->updateProgress(onStartRefreshEnded, onStartRefreshEnded);
            return;
        }
    } else {
        // A signed-in start counts as past the placeholder, so after a later sign-out the next
        // start goes to the intro.
        settings.setBool(kEmptySceneShownKey, true);
        settings.flush();
        // The stored number may name no screen, or one not marked as remembered; `isLastScene`
        // turns both down and the course list opens instead. With nothing stored the number is 0,
        // which is `None`.
        first = static_cast<SceneType>(settings.getInt(kLastOpenedSceneKey, 0));
        if (!isLastScene(first)) {
            first = SceneType::CourseListScene;
        }
    }
    engine::logf("SceneManager: first screen %d", typeNumber(first));
    replaceScene(first);
}

void SceneManager::onStartRefreshEnded() {
    auto& settings = engine::SettingsStore::getInstance();
    // Must be set before `loadFirstScene` runs again; otherwise a signed-out user would get the
    // placeholder and a new refresh over and over.
    settings.setBool(kEmptySceneShownKey, true);
    settings.flush();
    if (!isSignedIn()) {
        // No course list may outlive a signed-out user.
        ApiManager::getInstance()->saveCourseListData("");
    }
    loadFirstScene();
}

// --- screens ---

std::vector<SceneType> SceneManager::registeredSceneTypes() {
    std::vector<SceneType> types;
    for (const auto& [type, entry] : screenEntries()) {
        if (entry.creator) {
            types.push_back(type);
        }
    }
    return types;
}

void SceneManager::registerScreen(ScreenEntry entry) {
    const SceneType type = entry.type;
    // Overwrites in place, so a pointer `screenEntry` gave earlier for this type stays valid and
    // sees the new values.
    screenEntries()[type] = std::move(entry);
}

void SceneManager::unregisterScreen(SceneType type) {
    // Pointers that `screenEntry` gave for this type must not be used after this.
    screenEntries().erase(type);
}

const ScreenEntry* SceneManager::screenEntry(SceneType type) {
    // Answered ahead of the table, so the placeholder can be shown with nothing registered, and an
    // entry registered under its type is not consulted here.
    if (type == SceneType::StartEmptyScene) {
        return &startPlaceholderEntry();
    }
    const auto found = screenEntries().find(type);
    return found == screenEntries().end() ? nullptr : &found->second;
}

engine::RefPtr<TeacherBaseScene> SceneManager::initLayer(SceneType type) {
    ENGINE_ASSERT_MAIN_THREAD();
    const int number = typeNumber(type);
    const ScreenEntry* entry = screenEntry(type);
    if (entry == nullptr) {
        engine::logf("SceneManager: screen %d is not available in this build", number);
        return nullptr;
    }
    if (!entry->creator) {
        engine::logf("SceneManager: no screen is made for type %d", number);
        return nullptr;
    }
    // A screen's `create` runs `TeacherBaseScene::init`, so for every layout but `FromBottom` the
    // shared panels have already been shown or hidden when this returns.
    auto scene = entry->creator(type);
    if (!scene) {
        engine::logf("SceneManager: screen %d could not be created", number);
    }
    return scene;
}

void SceneManager::replaceScene(SceneType type) {
    ENGINE_ASSERT_MAIN_THREAD();
    AudioPlayer::releaseAll();
    // `old` holds the screen through its own removal. After this block it may be freed, so a
    // screen method that calls `replaceScene` must not touch its members afterwards unless
    // something else holds the screen.
    if (auto old = currentScene.lock()) {
        old->removeFromParent();
    }
    currentScene = nullptr;

    auto scene = initLayer(type);
    if (!scene || !mainFrame) {
        engine::logf("SceneManager: screen %d not shown; the content area stays empty",
                     typeNumber(type));
        return;
    }
    currentScene = scene;
    scene->setName("Layer");
    // Same z-order as the two panels but added after them, so the screen draws above them; a title
    // bar laid over the top panel depends on this.
    mainFrame->addChild(scene, kMainFrameZ);
    // `back` is virtual, so the call through this pointer reaches the screen's own override.
    BackKeyAndroidHelper::setCurrentBackKeyCallback(scene.get(), &TeacherBaseScene::back);

    auto* panel = getBottomPanel();
    // The profile lights its own tab and is not stored, whatever its entry says; every other type
    // lights Courses, and is stored if its entry allows.
    if (type == SceneType::ProfileScene) {
        if (panel != nullptr) {
            panel->setActiveBtn(TeacherBottomPanel::Profile);
        }
    } else {
        if (panel != nullptr) {
            panel->setActiveBtn(TeacherBottomPanel::Courses);
        }
        if (isLastScene(type)) {
            auto& settings = engine::SettingsStore::getInstance();
            settings.setInt(kLastOpenedSceneKey, typeNumber(type));
            settings.flush();
        }
    }
    // Both locks open with each new screen, so a caller that locked touches before the change need
    // not unlock them, and a lock meant to outlast the change has to be set again.
    setContentEnable(true);
    setAllEnable(true);
}

void SceneManager::showSceneFromBottom(SceneType type) {
    if (auto scene = initLayer(type)) {
        // `currentScene` and the back-key callback are left as they were: lifecycle calls and
        // `getCurrSceneType` still concern the screen underneath.
        showSceneFromBottom(scene, kBottomSceneZ);
    }
}

void SceneManager::showSceneFromBottom(const engine::RefPtr<engine::Node>& node, int zOrder) {
    ENGINE_ASSERT_MAIN_THREAD();
    // A null node, or a call before `initBaseScene`, is ignored without a log line.
    if (node && mainScene) {
        mainScene->addChild(node, zOrder);
    }
}

void SceneManager::showPopup(const engine::RefPtr<engine::Node>& node) {
    showSceneFromBottom(node, kPopupZ);
}

SceneType SceneManager::getCurrSceneType() {
    auto scene = currentScene.lock();
    return scene ? scene->getSceneType() : SceneType::None;
}

TeacherBaseScene* SceneManager::getCurrScene() {
    // The strong reference ends with this statement, so the pointer is borrowed: use it at once
    // and do not keep it across a screen change.
    return currentScene.lock().get();
}

// --- panels and locks ---

void SceneManager::setContentEnable(bool enable) {
    if (lockContentLayout) {
        lockContentLayout->setVisible(!enable);
    }
}

void SceneManager::setAllEnable(bool enable) {
    if (lockAllLayout) {
        lockAllLayout->setVisible(!enable);
    }
}

float SceneManager::getTopPanelHeight() {
    // Read from the content size and not from visibility, so a screen can be laid out by this
    // height while the panel is still hidden.
    return topPanel ? topPanel->getContentSize().height : 0;
}

float SceneManager::getBottomPanelHeight() {
    return bottomPanel ? bottomPanel->getContentSize().height : 0;
}

void SceneManager::setTopPanelColor(const engine::Color3B& color) {
    if (topPanel) {
        topPanel->setColor(color);
    }
}

void SceneManager::setTopPanelVisible(bool visible) {
    if (topPanel) {
        topPanel->setVisible(visible);
    }
}

void SceneManager::setBottomPanelVisible(bool visible) {
    if (bottomPanel) {
        bottomPanel->setVisible(visible);
    }
}

void SceneManager::updateBottomPanelAvatar() {
    if (auto* panel = getBottomPanel()) {
        panel->updateUserAvatar();
    }
}

TeacherBottomPanel* SceneManager::getBottomPanel() {
    // The cast holds because `initBaseScene` is the one place that fills `bottomPanel`, and it
    // stores a `TeacherBottomPanel`.
    return static_cast<TeacherBottomPanel*>(bottomPanel.get());
}

// --- the update check and links ---

bool SceneManager::showMinVersionPopup(const std::string& minVersion) {
    ENGINE_ASSERT_MAIN_THREAD();
    const std::string current = host::getHost().getApplicationVersion();
    // The running version goes first: true means the second is newer, as with 1.9 running and 2.0
    // required.
    if (!Utils::isVersionNewer(current, minVersion)) {
        return false;
    }
    auto popup = TeacherBlockPopup::create();
    if (!popup) {
        engine::log("SceneManager: the update-required popup could not be built");
        // The result tells whether the popup is up, so an outdated app whose popup could not be
        // built also gets false.
        return false;
    }
    engine::logf("SceneManager: version %s is older than the required %s", current.c_str(),
                 minVersion.c_str());
    showPopup(popup);
    // `showPopup` has added it at z 5, below the full lock at 10; this lifts it above.
    popup->setLocalZOrder(kUpdatePopupZ);
    return true;
}

bool SceneManager::openDeeplink(const std::string& url) {
    (void)url;
    return false;
}

// --- lifecycle ---

void SceneManager::applicationDidEnterBackground() {
    // The lock also holds the screen while its handler runs, even if the handler replaces it.
    if (auto scene = currentScene.lock()) {
        scene->applicationDidEnterBackground();
    }
}

void SceneManager::applicationWillEnterForeground() {
    if (auto scene = currentScene.lock()) {
        scene->applicationWillEnterForeground();
    }
}

// --- what the entries say ---

ScreenLayout SceneManager::screenLayout(SceneType type) {
    const ScreenEntry* entry = screenEntry(type);
    // `TeacherBaseScene::init` sizes screens by this answer, so a type without an entry still gets
    // a usable area.
    return entry ? entry->layout : ScreenLayout::Tabbed;
}

bool SceneManager::isLastScene(SceneType type) {
    const ScreenEntry* entry = screenEntry(type);
    return entry != nullptr && entry->remembered;
}
