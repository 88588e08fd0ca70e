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
//   alert N          the next native alert is answered with its caption N (1 to 3; 0 closes it
//                    without a button), as no person can answer it
//   wait SECONDS     let that much engine time pass
//   wait "text"      run frames until that text is visible (fails after 30 s of real time,
//                    for texts that come after a reply of the server)
//   wait offline     run frames until the app has found its server unreachable (the host's
//   wait online      connection events), or reachable again; 30 s of real time at most, so a
//                    test that stops and restarts the server knows where the app stands
//   expect "text"    fail unless that text is visible
//   message "text"   run frames until a message box containing that text has been shown
//                    (since the script started; each box answers one step); 30 s at most
//   screenshot FILE  save the current frame (relative names: in the screenshot folder)
//   stop             the process stops itself (SIGSTOP) with the current frame shown, until it
//                    is continued (SIGCONT): for a test that looks at the window from outside
// While the script plays, message boxes are not shown (nobody could close them): they are
// logged and kept for `message` steps. Blank lines and lines starting with "#" are skipped. Every
// step is logged; a failing step logs the texts on screen and stops the script, and so does the
// app ending (its window closed, SIGTERM). Main thread.
class ScriptRunner {
public:
    struct Step {
        enum class Kind {
            TapText,
            TapPoint,
            Swipe,
            Type,
            Back,
            Alert,
            Wait,
            WaitFor,
            WaitConnection,
            Expect,
            Message,
            Screenshot,
            Clock,
            Stop
        } kind;
        std::string text;
        engine::Vec2 point;
        engine::Vec2 to;      // where a swipe ends
        double seconds = 0;   // a wait's engine time; how far a clock step moves the calendar
        int place = 0;        // the caption that answers an alert
        bool online = false;  // the state a WaitConnection step waits for
        int line = 0;
        std::string source;  // the line as written
    };
    // How the runner moves the engine and keeps pictures; the app supplies them.
    struct Hooks {
        std::function<void(int frames)> runFrames;  // frames of 1/60 s engine time each
        std::function<bool(const std::string& path)> saveScreenshot;
        std::function<void(int place)> answerNextAlert;  // may be empty: the step then fails
        std::function<bool()> ending;                    // whether the app is ending; may be empty
        std::function<void()> stop;  // shows the frame and stops; may be empty: the step fails
    };

    // Nothing (and `error` naming the line) when a line is not a step.
    static std::optional<std::vector<Step>> parse(const std::string& text, std::string& error);

    ScriptRunner(std::vector<Step> steps, Hooks hooks, std::string screenshotFolder);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;
    // Plays every step; false at the first failure.
    bool run();
    // The failed step and why ("line 3: no visible text ..."); empty while none failed.
    const std::string& failure() const { return failure_; }
    // Screenshots written so far (full paths).
    const std::vector<std::string>& screenshots() const { return screenshots_; }

private:
    bool play(const Step& step);
    bool fail(const Step& step, const std::string& why);
    // Whether `text` is visible in the running scene.
    static bool visible(const std::string& text);
    // Takes the first message box shown whose title or text contains `text`.
    bool takeMessage(const std::string& text);
    bool ending() const { return hooks_.ending && hooks_.ending(); }
    // Runs frames until `done` holds; false after 30 s of real time or when the app ends.
    bool runUntil(const std::function<bool()>& done);

    std::vector<Step> steps_;
    Hooks hooks_;
    std::string folder_;
    std::vector<std::string> screenshots_;
    std::vector<std::string> messages_;  // "title: text" of each box shown
    std::string failure_;
};
