#pragma once

#include <string>

namespace engine {

// What the keyboard types goes to one focused receiver (the edit box being edited).
class TextInputReceiver {
public:
    virtual ~TextInputReceiver() = default;
    // UTF-8 text typed (one letter or a pasted run).
    virtual void insertText(const std::string& text) = 0;
    // Backspace: remove the last letter.
    virtual void deleteBackward() = 0;
    // Return or "done" on the keyboard.
    virtual void insertReturn() = 0;
    // Focus moved elsewhere (another receiver attached, or detach); the edit box ends editing.
    virtual void onFocusLost() {}
};

// The keyboard channel; owned by the Director. Main thread only.
//
// The channel does not own the receiver: a receiver must detach before it dies (an edit box
// does so in onExit and in its destructor).
class TextInputChannel {
public:
    // Makes `receiver` the focused one; the previous one gets onFocusLost.
    void attach(TextInputReceiver* receiver);
    // Drops the focus if `receiver` has it (its onFocusLost is called).
    void detach(TextInputReceiver* receiver);
    TextInputReceiver* getFocused() const { return focused_; }

    // Keyboard events from the platform; ignored when nothing is focused.
    void insertText(const std::string& text);
    void deleteBackward();
    void insertReturn();

private:
    TextInputReceiver* focused_ = nullptr;
};

}  // namespace engine
