#pragma once

#include <string>

#include "ShellTestEnvironment.h"
#include "training/TrainingView.h"

// The shell's test environment with every screen of the app registered, as `zintra` has them.
// Requests go to a closed loopback port unless a test sets a server, so nothing leaves the
// machine and a request fails at once.
class ScreenTestEnvironment : public ShellTestEnvironment {
protected:
    void SetUp() override;

    // Taps the tile showing `text` on a tile card (after its first slot becomes active), then
    // lets the tap's end run out.
    void answerTile(TrainingView* card, const std::string& text);
    // Taps the node showing `text` anywhere in the scene.
    void tapText(const std::string& text);
};
