#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ScreenTestEnvironment.h"
#include "account/ZintraLoginManager.h"
#include "app/AppHostCallbacks.h"
#include "engine/render/Renderer.h"

// The account screens in the shell with every screen registered: the base scene built, the
// app's host callbacks on the scripted host, message boxes recorded, and a fresh login
// manager. Requests fail at once unless a test sets a server (`useServer`).
class AccountScreenEnvironment : public ScreenTestEnvironment {
protected:
    struct Message {
        std::string text;
        std::string title;
        bool operator==(const Message&) const = default;
        friend void PrintTo(const Message& m, std::ostream* os) {
            *os << "\"" << m.title << "\": " << m.text;
        }
    };

    void SetUp() override;
    void TearDown() override;

    void useServer(const std::string& baseUrl);
    // Switches to `type` and lets its first frame run.
    void open(SceneType type);
    // Taps the topmost node showing `text` (a label or a button's title); fails when none.
    void tapText(const std::string& text);
    // Taps the centre of the node named `name` under the current screen.
    void tapNamed(const std::string& name);
    // Taps `box` and types `text` into it, then ends the editing with return.
    void typeInto(engine::Node* box, const std::string& text);
    // Whether the screen is free again: no loader, no touch lock.
    bool unlocked() const;
    bool loaderShown() const;
    // Runs main-thread tasks and frames until `done` (bounded, for real I/O).
    bool waitUntil(const std::function<bool()>& done);

    // Draws the scene and saves it as `file` in the test's working folder.
    void shoot(const std::string& file);

    AppHostCallbacks callbacks;
    std::vector<Message> messages;

private:
    std::unique_ptr<engine::Renderer> renderer_;
};
