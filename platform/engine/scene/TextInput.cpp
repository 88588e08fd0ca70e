/*
 * Holds a single focus pointer and forwards keyboard events to it.
 */
#include "engine/scene/TextInput.h"

#include "engine/base/MainThread.h"

namespace engine {

void TextInputChannel::attach(TextInputReceiver* receiver) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (focused_ == receiver) {
        return;
    }
    TextInputReceiver* previous = focused_;
    // The focus changes before the callback, so a receiver that calls detach() from onFocusLost is
    // no longer focused and is not notified twice. Attaching null just clears the focus.
    focused_ = receiver;
    if (previous) {
        previous->onFocusLost();
    }
}

void TextInputChannel::detach(TextInputReceiver* receiver) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (receiver && focused_ == receiver) {
        focused_ = nullptr;
        receiver->onFocusLost();
    }
}

void TextInputChannel::insertText(const std::string& text) {
    if (focused_ && !text.empty()) {
        focused_->insertText(text);
    }
}

void TextInputChannel::deleteBackward() {
    if (focused_) {
        focused_->deleteBackward();
    }
}

void TextInputChannel::insertReturn() {
    if (focused_) {
        focused_->insertReturn();
    }
}

}  // namespace engine
