#pragma once

#include <optional>
#include <string>

#include "engine/render/DrawNode.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/scene/TextInput.h"
#include "engine/text/Label.h"
#include "engine/widgets/Widget.h"

namespace engine {

class EditBox;

// Told about editing, on the main thread. Order: began, changed (per edit), ended, then
// return when the return key ended the editing.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*box*/) {}
    virtual void editBoxTextChanged(EditBox* /*box*/, const std::string& /*text*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*box*/) {}
    virtual void editBoxReturn(EditBox* box) = 0;
};

// A one-line (or multi-line) text field. A tap opens the keyboard: the box takes the text
// focus of the director's keyboard channel and typing goes into it; return, a tap elsewhere
// or closeKeyboard ends editing. Main thread.
//
// The maximum length counts letters (UTF-8 code points), not bytes; typed text beyond it is
// cut at a letter boundary. A password box shows one dot per letter. Input modes filter what
// is typed (digits only for NUMERIC, one line unless ANY); the capitalisation flags and the
// return type are hints for an on-screen keyboard and change nothing typed on a desktop one. The
// delegate is not owned: it must outlive the box or be reset (screens that own their boxes).
class EditBox : public Widget, public TextInputReceiver {
public:
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag {
        PASSWORD,
        SENSITIVE,
        INITIAL_CAPS_WORD,
        INITIAL_CAPS_SENTENCE,
        INITIAL_CAPS_ALL_CHARACTERS,
        LOWERCASE_ALL_CHARACTERS
    };
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

    // `background` may be empty (no picture) or a picture file / sheet frame.
    static RefPtr<EditBox> create(const Size& size, const std::string& background = "");
    ~EditBox() override;
    bool initWithSize(const Size& size, const std::string& background);
    void onExit() override;

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFont(const std::string& font, float size);
    void setFontName(const std::string& font);
    void setFontSize(float size);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const std::string& font, float size);
    void setPlaceholderFontColor(const Color4B& color);
    // 0 or less: no limit.
    void setMaxLength(int letters);
    int getMaxLength() const { return maxLength_; }
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    // Starts editing (the keyboard opens); nothing when already editing.
    void openKeyboard();
    // Ends editing; nothing when not editing.
    void closeKeyboard();
    bool isEditing() const { return editing_; }

    // What the box shows now: the text (dots for a password) or the placeholder.
    const Label* getDisplayLabel() const { return label_.get(); }

    // TextInputReceiver
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void insertReturn() override;
    void onFocusLost() override;

    void setContentSize(const Size& size) override;

protected:
    EditBox() = default;
    void onTouchEnded(const Touch& touch) override;

private:
    std::string filter(const std::string& typed) const;
    void changeText(const std::string& text);
    void endEditing(bool byReturn);
    void refresh();
    // The width of the placeholder's leading spaces in its font (computed once per change).
    float placeholderIndent();

    RefPtr<Scale9Sprite> background_;
    RefPtr<Label> label_;
    RefPtr<DrawNode> caret_;
    std::string text_;
    std::string placeholder_;
    std::optional<float> placeholderIndent_;
    std::string fontName_ = "SegoeUI";
    float fontSize_ = 30;
    Color4B fontColor_{0, 0, 0, 255};
    std::string placeholderFontName_ = "SegoeUI";
    float placeholderFontSize_ = 30;
    Color4B placeholderColor_{160, 160, 160, 255};
    TextHAlignment alignment_ = TextHAlignment::LEFT;
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::SINGLE_LINE;
    InputFlag inputFlag_ = InputFlag::INITIAL_CAPS_SENTENCE;
    KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
    EditBoxDelegate* delegate_ = nullptr;  // not owned
    bool editing_ = false;
};

}  // namespace engine
