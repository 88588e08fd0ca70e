#pragma once

#include <set>
#include <string>
#include <vector>

#include "FrameCostMeter.h"
#include "ScriptRunner.h"
#include "app/SceneType.h"

// One device's part of the screen atlas (`zintra --atlas DIR`): from a fresh start against a
// server with the seeded staff account, walks the app as a learner meets it and takes a
// picture of every screen, popup, training card kind and lesson-card state into its folder
// (named like 15-LessonVideoScene, popup-InfoView, card-zintras and lesson-card-locked, each
// a PNG), then writes "atlas.tsv" there: one line per entry, in the order
// taken, "group<TAB>name<TAB>ok|missing<TAB>note".
//
// The screens it must show come from what is registered with the shell
// (`SceneManager::registeredSceneTypes`) plus the two made outside the registry (the start
// placeholder and the course details); one it cannot reach, or that shows something else
// when its picture is due, is listed as missing with the reason, never left out. Each
// picture is checked against the screen, popup or card it is named after before it is taken.
//
// Navigation is played as ScriptRunner steps; popups that need a state the sample course
// and the seeded accounts do not give (the update-required popup, the e-mail confirmation
// block, the rating request, the live-teacher offer) are opened through their own `show`
// calls. Main thread; the app must have shown its first scene.
//
// Given `measureFrame`, each picture's frame is also timed, and "frame-costs.tsv" lists them:
// "name<TAB>frame ms<TAB>copy ms" (FrameCostMeter).
class AtlasRunner {
public:
    AtlasRunner(ScriptRunner::Hooks hooks, std::string folder,
                std::function<FrameCost()> measureFrame = {});
    // Takes every picture and writes the list; false when any entry is missing.
    bool run();

    // The list file of a device folder.
    static constexpr const char* kListFile = "atlas.tsv";
    static constexpr const char* kCostsFile = "frame-costs.tsv";

private:
    struct Entry {
        std::string group;
        std::string name;
        bool ok = false;
        std::string note;
    };
    // What a picture must show: the topmost screen, the topmost popup's class, a text.
    struct Expect {
        SceneType screen = SceneType::None;
        std::string popup;
        std::string text;
    };

    // Plays script steps; false (remembered for the next picture's note) when one fails.
    bool play(const std::string& steps);
    // Checks `expect` and saves the picture as `name`.png; records the entry either way.
    void take(const std::string& group, const std::string& name, const Expect& expect);
    void takeScreen(SceneType type, const std::string& steps);
    void takePopup(const std::string& name, const std::string& popupClass,
                   const std::string& text = "");
    // Why the running scene does not show `expect` (empty when it does).
    std::string mismatch(const Expect& expect) const;
    void closeTopPopup();

    void walkSignIn();
    void walkCatalogue();
    void walkLessonList();
    void walkLesson();
    // From the first card of a training: every item passed by SKIP, a picture of each card
    // kind not yet taken; ends on "Продолжить обучение" or the results popup.
    void walkTraining();
    void walkAfterLesson();
    // The theme list's review card and the review screen.
    void walkReview();
    void walkDirectPopups();
    // Entries for screens that are registered but were never taken, and card kinds never met.
    void addUnreached();
    bool writeList() const;
    bool writeCosts() const;

    ScriptRunner::Hooks hooks_;
    std::string folder_;
    std::vector<Entry> entries_;
    std::set<std::string> cardsTaken_;
    std::set<int> cardKindsMet_;
    std::string lastFailure_;  // the script line that failed since the last picture
    std::function<FrameCost()> measureFrame_;
    std::vector<std::pair<std::string, FrameCost>> costs_;
};
