#pragma once

#include <vector>

#include "app/ScreenEntry.h"

// The composition root of the screens: the only place that knows every screen folder. Its table
// holds one entry per screen (type, name, layout, back rule, remembered, creator), which it
// registers with the shell (`SceneManager::registerScreen`), so that the shell can switch to any
// `SceneType` without including a screen. `registerAll` is called once by the app before its
// launch, and by the screen tests' environment. Main thread.
class ScreenRegistry {
public:
    static const std::vector<ScreenEntry>& entries();
    // Registers every entry; calling it again changes nothing.
    static void registerAll();
};
