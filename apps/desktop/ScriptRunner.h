#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Geometry.h"

// Plays a plain-text script of steps against the running scene, one step a line:
//   tap "text"       tap the topmost visible node showing that text
//   tap X Y          tap a point (design units)
//   swipe X1 Y1 X2 Y2  drag a finger from one point to the other over 0.25 s
//   type "text"      type into the focused edit box
//   back             the back key
//   wait SECONDS     let that much engine time pass
//   wait "text"      run frames until that text is visible (fails after 30 s of real time,
//                    for texts that come after a reply of the server)
//   expect "text"    fail unless that text is visible
//   screenshot FILE  save the current frame (relative names: in the screenshot folder)
// Blank lines and lines starting with "#" are skipped. Every step is logged; a failing step
// logs the texts on screen and stops the script. Main thread.
class ScriptRunner {
public:
    struct Step {
        enum class Kind {
            TapText,
            TapPoint,
            Swipe,
            Type,
            Back,
            Wait,
            WaitFor,
            Expect,
            Screenshot
        } kind;
        std::string text;
        engine::Vec2 point;
        engine::Vec2 to;  // where a swipe ends
        double seconds = 0;
        int line = 0;
        std::string source;  // the line as written
    };
    // How the runner moves the engine and keeps pictures; the app supplies them.
    struct Hooks {
        std::function<void(int frames)> runFrames;  // frames of 1/60 s engine time each
        std::function<bool(const std::string& path)> saveScreenshot;
    };

    // Nothing (and `error` naming the line) when a line is not a step.
    static std::optional<std::vector<Step>> parse(const std::string& text, std::string& error);

    ScriptRunner(std::vector<Step> steps, Hooks hooks, std::string screenshotFolder);
    // Plays every step; false at the first failure.
    bool run();
    // Screenshots written so far (full paths).
    const std::vector<std::string>& screenshots() const { return screenshots_; }

private:
    bool play(const Step& step);
    bool fail(const Step& step, const std::string& why);
    // Whether `text` is visible in the running scene.
    static bool visible(const std::string& text);

    std::vector<Step> steps_;
    Hooks hooks_;
    std::string folder_;
    std::vector<std::string> screenshots_;
};
