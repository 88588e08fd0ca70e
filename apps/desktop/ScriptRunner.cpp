/*
 * Turns a text script into steps and plays them on the running scene. parse checks the whole text
 * first, so one malformed line means that no step is returned. run then hands the steps in order
 * to play, which sends touches, text and keys to the Director and calls hooks_.runFrames so that
 * the engine can react; the first failing step ends the script. Message boxes arrive through a
 * handler set in the constructor and wait in messages_ until a message step takes them.
 */
#include "ScriptRunner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "SceneTexts.h"
#include "api/ConnectionStatusHelper.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"

namespace {

// Cutting '\r' as well lets scripts with Windows line ends parse like the others.
std::string trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r");
    // A blank text must leave here: substr throws when its start is npos.
    if (start == std::string::npos) {
        return "";
    }
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// `"..."` with \" and \\ escapes; the whole rest of the line must be the string.
std::optional<std::string> quoted(const std::string& rest) {
    // The size test refuses a lone quote, which would count as both the opening and the closing
    // one.
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
        return std::nullopt;
    }
    std::string out;
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
        // The bound keeps an escape from swallowing the closing quote: in "a\" the backslash is
        // the last character inside, so it is kept as it is. Elsewhere the character after a
        // backslash stands for itself.
        if (rest[i] == '\\' && i + 2 < rest.size()) {
            out += rest[++i];
        } else if (rest[i] == '"') {
            // A bare quote inside means more than one string, as in "a" "b", and the line is
            // refused.
            return std::nullopt;
        } else {
            out += rest[i];
        }
    }
    return out;
}

// The whole text must be a finite number: "5s", "nan" and "1e999" are refused. `out` is written
// even on failure, so callers must look at the result first.
bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(out);
}

// Exactly `count` numbers separated by spaces, as points (x, y) pairs.
bool points(const std::string& rest, size_t count, std::vector<engine::Vec2>& out) {
    std::istringstream words(rest);
    std::vector<double> values;
    std::string word;
    while (words >> word) {
        double value = 0;
        if (!number(word, value)) {
            return false;
        }
        values.push_back(value);
    }
    // Nothing is added to `out` before all words have passed. With count 2, "10 20 30 40" gives
    // (10, 20) and (30, 40).
    if (values.size() != count * 2) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        out.emplace_back(static_cast<float>(values[2 * i]), static_cast<float>(values[2 * i + 1]));
    }
    return true;
}

// A quarter of a second when frames are 1/60 s apart.
constexpr int kSwipeFrames = 15;
// How long a wait for a text, a message or the connection runs, in real time, before the step
// fails. Only a fault reaches it, so it is generous: on a busy machine the reply a wait stands
// for may take many times its usual time.
constexpr std::chrono::minutes kWaitForLimit(4);

}  // namespace

// The word up to the first space picks the step, and the trimmed rest is its argument; a tab after
// the word does not separate them. Each branch fills the step and sets `ok`, and a step that is
// not ok is dropped with the whole result, so its half-filled fields are never played.
std::optional<std::vector<ScriptRunner::Step>> ScriptRunner::parse(const std::string& text,
                                                                   std::string& error) {
    std::vector<Step> steps;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so that the number matches the line in the script
        // file.
        ++lineNumber;
        const std::string line = trim(raw);
        // A '#' starts a comment only at the beginning of a line; later in a line it belongs to
        // the step.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
        Step step{};
        step.line = lineNumber;
        step.source = line;
        bool ok = true;
        if (word == "tap") {
            if (auto t = quoted(rest)) {
                step.kind = Step::Kind::TapText;
                step.text = *t;
            } else {
                std::vector<engine::Vec2> at;
                ok = points(rest, 1, at);
                step.kind = Step::Kind::TapPoint;
                // `at` is empty when points fails, so it may be read only if `ok` holds.
                step.point = ok ? at[0] : engine::Vec2();
            }
        } else if (word == "swipe") {
            std::vector<engine::Vec2> at;
            ok = points(rest, 2, at);
            step.kind = Step::Kind::Swipe;
            if (ok) {
                step.point = at[0];
                step.to = at[1];
            }
        } else if (word == "type" || word == "expect") {
            auto t = quoted(rest);
            ok = t.has_value();
            step.kind = word == "type" ? Step::Kind::Type : Step::Kind::Expect;
            step.text = t.value_or("");
        } else if (word == "back") {
            ok = rest.empty();
            step.kind = Step::Kind::Back;
        } else if (word == "alert") {
            double place = -1;
            // Comparing the double itself refuses 1.5, which the cast below would cut to 1.
            ok = number(rest, place) && (place == 0 || place == 1 || place == 2 || place == 3);
            step.kind = Step::Kind::Alert;
            step.place = static_cast<int>(place);
        } else if (word == "message") {
            auto t = quoted(rest);
            ok = t.has_value();
            step.kind = Step::Kind::Message;
            step.text = t.value_or("");
        } else if (word == "wait") {
            // The quoted form is tried first, so wait "online" looks for that text on screen while
            // a bare online waits for the connection. What remains must be a number of seconds, at
            // most an hour.
            if (auto t = quoted(rest)) {
                step.kind = Step::Kind::WaitFor;
                step.text = *t;
            } else if (rest == "offline" || rest == "online") {
                step.kind = Step::Kind::WaitConnection;
                step.online = rest == "online";
            } else {
                ok = number(rest, step.seconds) && step.seconds >= 0 && step.seconds <= 3600;
                step.kind = Step::Kind::Wait;
            }
        } else if (word == "clock") {
            // "clock +1": the device's calendar a day later (the engine clock does not move).
            double days = 0;
            // The plus sign is required and the calendar moves only forward: "+-1" parses as -1
            // and is refused. Fractions are allowed, so "+0.5" becomes 43200 seconds.
            ok = rest.size() > 1 && rest[0] == '+' && number(rest.substr(1), days) && days >= 0 &&
                 days <= 36500;
            step.kind = Step::Kind::Clock;
            step.seconds = days * 86400;
        } else if (word == "stop") {
            ok = rest.empty();
            step.kind = Step::Kind::Stop;
        } else if (word == "screenshot") {
            auto t = quoted(rest);
            // The name may be quoted or bare; a bare one is the whole rest of the line, spaces
            // included.
            step.text = t.value_or(rest);
            ok = !step.text.empty();
            step.kind = Step::Kind::Screenshot;
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": not a step: " + line;
            return std::nullopt;
        }
        steps.push_back(step);
    }
    return steps;
}

ScriptRunner::ScriptRunner(std::vector<Step> steps, Hooks hooks, std::string screenshotFolder)
    : steps_(std::move(steps)), hooks_(std::move(hooks)), folder_(std::move(screenshotFolder)) {
    // With the slash in place play can join folder and name directly. An empty folder stays empty
    // and leaves names as the script gives them.
    if (!folder_.empty() && folder_.back() != '/') {
        folder_ += '/';
    }
    // Messages are queued, so a box shown before its message step is still found. The handler
    // holds `this`, which ties it to the runner's lifetime.
    engine::Application::getInstance().setMessageBoxHandler(
        [this](const std::string& text, const std::string& title) {
            messages_.push_back(title + ": " + text);
        });
}

// Takes the handler back, since a message box shown later would otherwise reach a destroyed
// runner.
ScriptRunner::~ScriptRunner() {
    engine::Application::getInstance().setMessageBoxHandler(nullptr);
}

// An empty script passes. The second check of ending() is needed because play can return true
// although the app began to end during the step, and such a step must not count as passed.
bool ScriptRunner::run() {
    for (const Step& step : steps_) {
        engine::logf("Script: line %d: %s", step.line, step.source.c_str());
        if (ending()) {
            engine::logf("Script: line %d not played: the app is ending", step.line);
            return false;
        }
        if (!play(step)) {
            return false;
        }
        if (ending()) {
            engine::logf("Script: line %d cut short: the app is ending", step.line);
            return false;
        }
    }
    engine::log("Script: passed");
    return true;
}

// Returns false in every case, so that play can report and leave in one statement. The visible
// texts are logged to show what was on screen at that moment.
bool ScriptRunner::fail(const Step& step, const std::string& why) {
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    const auto texts =
        scene ? scene_texts::visibleTexts(*scene) : std::vector<scene_texts::VisibleText>();
    engine::logf("Script: line %d failed: %s", step.line, why.c_str());
    failure_ = step.source + ": " + why;
    engine::logf("Script: visible texts: %s", scene_texts::describe(texts).c_str());
    return false;
}

// The condition is tested before the first frame, so one that already holds costs no frames. False
// means either that the time ran out or that the app is ending. The steady clock is used because
// clock steps move the calendar.
bool ScriptRunner::runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + kWaitForLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit || ending()) {
            return false;
        }
        hooks_.runFrames(1);
    }
    return true;
}

// Removes only the oldest match, so two message steps with the same text need two boxes. Since
// entries read "title: text", a title can match too.
bool ScriptRunner::takeMessage(const std::string& text) {
    for (auto it = messages_.begin(); it != messages_.end(); ++it) {
        if (it->find(text) != std::string::npos) {
            messages_.erase(it);
            return true;
        }
    }
    return false;
}

bool ScriptRunner::visible(const std::string& text) {
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    return scene != nullptr && scene_texts::find(scene_texts::visibleTexts(*scene), text);
}

// Plays one step and returns false only after the failure is reported, or for a kind without a
// case. answerNextAlert and stop may be left unset and are tested before use; runFrames and
// saveScreenshot must be set.
bool ScriptRunner::play(const Step& step) {
    engine::Director& director = engine::Director::getInstance();
    engine::EventDispatcher& touches = director.getEventDispatcher();
    switch (step.kind) {
        case Step::Kind::TapText:
        case Step::Kind::TapPoint: {
            engine::Vec2 point = step.point;
            if (step.kind == Step::Kind::TapText) {
                engine::Scene* scene = director.getRunningScene();
                if (!scene) {
                    return fail(step, "no scene");
                }
                // Kept in a variable because `found` points into this list and is read below.
                const auto texts = scene_texts::visibleTexts(*scene);
                const scene_texts::VisibleText* found = scene_texts::find(texts, step.text);
                if (!found) {
                    return fail(step, "no visible text \"" + step.text + "\"");
                }
                point = found->centre;
            }
            // One frame runs with the finger down and two after the release, so the scene has
            // moved on before the next step looks at it.
            touches.touchBegan(0, point);
            hooks_.runFrames(1);
            touches.touchEnded(0, point);
            hooks_.runFrames(2);
            return true;
        }
        case Step::Kind::Swipe:
            touches.touchBegan(0, step.point);
            hooks_.runFrames(1);
            for (int i = 1; i <= kSwipeFrames; ++i) {
                // Runs from 1/15 to 1, so the last move ends at the target: a swipe of 300 units
                // moves 20 a frame.
                const float share = static_cast<float>(i) / kSwipeFrames;
                touches.touchMoved(0, step.point + (step.to - step.point) * share);
                hooks_.runFrames(1);
            }
            touches.touchEnded(0, step.to);
            hooks_.runFrames(2);
            return true;
        case Step::Kind::Type:
            director.getTextInput().insertText(step.text);
            hooks_.runFrames(1);
            return true;
        case Step::Kind::Back:
            touches.backKeyPressed();
            hooks_.runFrames(1);
            return true;
        case Step::Kind::Clock:
            // Added to the present offset, so two "clock +1" steps make two days.
            engine::setWallClockOffset(engine::wallClockOffset() +
                                       static_cast<int64_t>(std::llround(step.seconds)));
            hooks_.runFrames(1);
            return true;
        case Step::Kind::Wait:
            // Counts 60 frames a second, rounded up: 0.5 gives 30 and 0.51 gives 31. The tiny
            // subtraction keeps a rounding error just above a whole number from adding a frame,
            // and max makes "wait 0" run one.
            hooks_.runFrames(std::max(1, static_cast<int>(std::ceil(step.seconds * 60 - 1e-9))));
            return true;
        case Step::Kind::WaitFor:
            if (!runUntil([&] { return visible(step.text); })) {
                return fail(step, "text \"" + step.text + "\" did not appear");
            }
            return true;
        case Step::Kind::WaitConnection:
            if (!runUntil([&] {
                    return ConnectionStatusHelper::isInternetConnected(false) == step.online;
                })) {
                return fail(step, step.online ? "the server did not become reachable"
                                              : "the server stayed reachable");
            }
            return true;
        case Step::Kind::Message:
            if (!runUntil([&] { return takeMessage(step.text); })) {
                return fail(step, "no message box with \"" + step.text + "\"");
            }
            return true;
        case Step::Kind::Alert:
            if (!hooks_.answerNextAlert) {
                return fail(step, "alerts cannot be answered here");
            }
            // Only arranges the answer and runs no frames, so this step must come before the one
            // that opens the alert.
            hooks_.answerNextAlert(step.place);
            return true;
        case Step::Kind::Expect:
            // Looks once and runs no frames, unlike wait with a text.
            if (!visible(step.text)) {
                return fail(step, "expected text \"" + step.text + "\" is not visible");
            }
            return true;
        case Step::Kind::Stop:
            if (!hooks_.stop) {
                return fail(step, "the app cannot stop here");
            }
            hooks_.stop();
            return true;
        case Step::Kind::Screenshot: {
            // With folder "shots", "a.png" becomes "shots/a.png", while a name starting with '/'
            // is used as it is. parse refuses empty names, so reading the first character is
            // valid.
            const std::string path =
                step.text[0] == '/' || folder_.empty() ? step.text : folder_ + step.text;
            if (!hooks_.saveScreenshot(path)) {
                return fail(step, "cannot write " + path);
            }
            // Only pictures that were written are recorded.
            screenshots_.push_back(path);
            return true;
        }
    }
    return false;
}
