#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/SceneType.h"
#include "app/ScreenEntry.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Color.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Layout.h"

class TeacherBaseScene;
class TeacherBottomPanel;

// Owner of the one engine scene every screen lives in: the shared top panel and tab bar, the
// two touch locks, the current screen, screens shown from the bottom and popups. All static;
// main thread.
//
// Layering inside `mainScene`, bottom to top: `mainFrame` (z 0: panels, the current screen
// named "Layer", then `lockContentLayout` at z 1) -> screens from the bottom (z 1) -> popups
// (z 5) -> `lockAllLayout` (z 10).
//
// Every screen is one `ScreenEntry` (its type, name, layout, back rule, whether it is
// remembered, its creator), registered by the composition root (`registerScreen`), because the
// screen classes live in the folders above this one. The start placeholder's entry is built
// in. A type without an entry or creator yields nothing: the content area stays empty and a
// line is logged.
class SceneManager {
public:
    using SceneCreator = ScreenEntry::Creator;

    // --- the base scene ---
    // Builds `mainScene` with its fixed children and makes it the running scene.
    static void initBaseScene();
    // The first-screen rule: the start placeholder on a signed-out first run, the intro for a
    // signed-out user, else the remembered screen (or the course list).
    static void loadFirstScene();
    // Drops every node and the current screen (tests, shutdown). Registered creators stay.
    static void reset();

    // --- screens ---
    // Installs the entry of a screen, replacing an earlier one of its type.
    static void registerScreen(ScreenEntry entry);
    static void unregisterScreen(SceneType type);
    // The entry of `type` (the start placeholder's included), or null.
    static const ScreenEntry* screenEntry(SceneType type);
    // The registered types that have a creator, in ascending order (the screen atlas walks them).
    static std::vector<SceneType> registeredSceneTypes();
    // Removes the old screen, then shows the new one; when nothing can be made the content
    // area stays empty and panels and locks stay as they were.
    static void replaceScene(SceneType type);
    // The new screen, or null (a type without an entry or creator never makes one).
    static engine::RefPtr<TeacherBaseScene> initLayer(SceneType type);
    // Creates the screen and adds it over the current one at z-order 1.
    static void showSceneFromBottom(SceneType type);
    static void showSceneFromBottom(const engine::RefPtr<engine::Node>& node, int zOrder);
    static void showPopup(const engine::RefPtr<engine::Node>& node);
    static SceneType getCurrSceneType();
    static TeacherBaseScene* getCurrScene();

    // --- panels and locks ---
    // False shows the lock (touches on screens and panels are swallowed; popups stay usable).
    static void setContentEnable(bool enable);
    // False shows the lock above popups: nothing can be touched.
    static void setAllEnable(bool enable);
    static float getTopPanelHeight();
    static float getBottomPanelHeight();
    static void setTopPanelColor(const engine::Color3B& color);
    static void setTopPanelVisible(bool visible);
    static void setBottomPanelVisible(bool visible);
    static void updateBottomPanelAvatar();

    // --- the update check and links ---
    // Shows the update-required popup when `minVersion` is newer than the app's version.
    static bool showMinVersionPopup(const std::string& minVersion);
    // No link is handled here yet: false, so the caller opens it in the system.
    static bool openDeeplink(const std::string& url);

    // --- lifecycle: forwarded to the current screen, if any ---
    static void applicationDidEnterBackground();
    static void applicationWillEnterForeground();

    // --- what the entries say ---
    // The layout of `type` (Tabbed for a type without an entry).
    static ScreenLayout screenLayout(SceneType type);
    // Whether the screen may be remembered as "last_opened_scene".
    static bool isLastScene(SceneType type);

    // The nodes, for the screens and tests that need them; null before initBaseScene.
    static engine::Scene* getMainScene() { return mainScene.get(); }
    static engine::Layout* getMainFrame() { return mainFrame.get(); }
    static engine::LayerColor* getTopPanel() { return topPanel.get(); }
    static TeacherBottomPanel* getBottomPanel();
    static engine::Layout* getLockContentLayout() { return lockContentLayout.get(); }
    static engine::Layout* getLockAllLayout() { return lockAllLayout.get(); }

private:
    static engine::RefPtr<engine::Layout> createTouchLock();
    // The handler of the start placeholder's course refresh (success and error alike).
    static void onStartRefreshEnded();

    static engine::RefPtr<engine::Scene> mainScene;
    static engine::RefPtr<engine::Layout> mainFrame;
    static engine::RefPtr<engine::LayerColor> topPanel;
    static engine::RefPtr<engine::Node> bottomPanel;
    static engine::RefPtr<engine::Layout> lockContentLayout;
    static engine::RefPtr<engine::Layout> lockAllLayout;
    static engine::WeakPtr<TeacherBaseScene> currentScene;
};
