#pragma once

// The composition root of the screens: the only place that knows every screen folder. It
// registers each screen's creator with the shell (`SceneManager::registerSceneCreator`), so
// that the shell can switch to any `SceneType` without including a screen. Called once by the
// app before its launch, and by the screen tests' environment. Main thread.
class ScreenRegistry {
public:
    // Installs the creator of every screen that exists; calling it again changes nothing.
    static void registerAll();
};
