#pragma once

#include <functional>

#include "app/SceneType.h"
#include "engine/scene/Ref.h"

class TeacherBaseScene;

// Where a screen sits in the one scene.
enum class ScreenLayout {
    Tabbed,      // between the top panel and the tab bar: the catalogue, the profile
    TopPanel,    // under the top panel, no tab bar: sign-in, the lesson screens
    Fullscreen,  // no panels: the level choice, the start placeholder
    FromBottom,  // over the current screen, a sheet of the whole screen: licence, details, feedback
};

// What the back key does on a screen when the screen itself does nothing with it.
enum class ScreenBack {
    Stays,         // nothing: the screen's own back leads on
    LeavesTheApp,  // the app goes to the home screen (a screen at the top of its road)
};

// Everything the shell knows of one kind of screen. The composition root registers one entry
// per screen (`SceneManager::registerScreen`); the shell reads its layout, back rule, whether it
// is remembered as the screen to open at the next start, and makes it with its creator.
struct ScreenEntry {
    using Creator = std::function<engine::RefPtr<TeacherBaseScene>(SceneType)>;

    SceneType type = SceneType::None;
    const char* name = "";  // the enumerator's name, for logs and the screen atlas
    ScreenLayout layout = ScreenLayout::Tabbed;
    ScreenBack back = ScreenBack::Stays;
    bool remembered = false;  // stored as "last_opened_scene" and reopened at the next start
    // Makes the screen; empty for one its caller makes and shows itself (the course details).
    Creator creator;
};
