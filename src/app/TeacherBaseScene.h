#pragma once

#include <functional>
#include <string>

#include "app/SceneType.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Color.h"
#include "engine/scene/Node.h"
#include "engine/widgets/Layout.h"

// Base of every screen. `init(type)` sizes the screen between the shared panels by its group
// (full-screen, lesson or login, bottom sheet, normal) and then calls `initUI`. Screens build a
// title bar over the shared top panel with one of the `initTopPanel…` operations, show the
// shared loader while a request the user started runs, and answer the back key with `back`.
// Owned by the node tree (SceneManager puts it into the main frame); main thread.
//
// Every screen class has `static RefPtr<X> create(SceneType)`, which is `createScene<X>(type)`.
class TeacherBaseScene : public engine::Node {
public:
    using engine::Node::init;
    bool init(SceneType type);

    SceneType getSceneType() const { return sceneType; }

    // Title bar over the shared top panel: the panel takes `barColor`, the bar holds `title`
    // centred, wrapped and shrunk so that it leaves room for a square button at each end.
    void initTopPanel(const engine::Color3B& barColor, const std::string& title,
                      const engine::Color3B& titleColor);
    // The same with a back arrow at the bar's left end; a tap calls `back()`.
    void initTopPanelWithBack(const engine::Color3B& barColor, const std::string& title,
                              const engine::Color3B& titleColor);
    // The same with a feedback button at the right end; a tap calls `onFeedback`.
    void initTopPanelWithFeedbackAndBack(const engine::Color3B& barColor, const std::string& title,
                                         const engine::Color3B& titleColor,
                                         std::function<void()> onFeedback);
    // The bar of a screen that slides up from the bottom: `barColor` with the title and a
    // close cross at the right; the caller adds and positions it.
    static engine::RefPtr<engine::LayerColor> createBottomSceneTopPanel(
        const engine::Color3B& barColor, const std::string& title, std::function<void()> onClose);

    // The shared loader at the centre (replacing a shown one); `removeLoader` without one
    // does nothing.
    void showLoader();
    void removeLoader();

    // Builds the screen's content; nothing in the base.
    virtual void initUI() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The back key: the intro, quick select, main login, course list and profile send the app
    // to the home screen; other screens do nothing unless they override.
    virtual void back();

    // The title bar node (null until an initTopPanel… ran), for subclasses and tests.
    engine::Layout* getTitleBar() const { return titleBar.get(); }

protected:
    TeacherBaseScene();

    // Allocates a T, runs `init(type)`; null when that fails.
    template <typename T>
    static engine::RefPtr<T> createScene(SceneType type) {
        engine::RefPtr<T> scene = engine::adoptRef(new T());
        return scene->init(type) ? scene : nullptr;
    }

    SceneType sceneType = SceneType::None;
    engine::RefPtr<engine::Layout> titleBar;
    engine::Size screenSize;
    engine::RefPtr<engine::Node> loader;
};
