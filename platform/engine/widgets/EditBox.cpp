/*
 * Runs a single text field: it keeps the UTF-8 text, draws it or the placeholder through one
 * label, and takes key input while editing. A completed tap leads to openKeyboard, which attaches
 * the box to the director's text input; typed text then passes through the filter and the length
 * limit into changeText, which stores it and tells the delegate. Editing ends through endEditing,
 * whether by return, lost focus, leaving the scene or closeKeyboard. Setters that affect the look
 * store their value and call refresh, which recomputes the label and caret from the fields.
 */
#include "engine/widgets/EditBox.h"

#include <algorithm>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"
#include "engine/widgets/Utf8.h"

namespace engine {

namespace {
constexpr float kPadding = 12;  // text inset from the box's left and right edges
const char* const kPasswordDot = "\u2022";

// Judges a single ASCII byte. ANY is the mode that keeps line feeds; carriage returns are refused
// in all modes, so pasted "a\r\nb" becomes "a\nb" in ANY and "ab" in the default case.
bool allowedIn(EditBox::InputMode mode, char c) {
    const bool digit = c >= '0' && c <= '9';
    switch (mode) {
        case EditBox::InputMode::NUMERIC:
            return digit;
        case EditBox::InputMode::DECIMAL:
            return digit || c == '.' || c == ',';
        case EditBox::InputMode::PHONE_NUMBER:
            return digit || c == '+' || c == '-' || c == '(' || c == ')' || c == ' ';
        case EditBox::InputMode::ANY:
            return c != '\r';
        default:
            return c != '\n' && c != '\r';
    }
}
}  // namespace

RefPtr<EditBox> EditBox::create(const Size& size, const std::string& background) {
    auto box = adoptRef(new EditBox());
    return box->initWithSize(size, background) ? box : nullptr;
}

EditBox::~EditBox() {
    // Covers a box destroyed while still attached, so that the text input is not left holding a
    // pointer to it.
    Director::getInstance().getTextInput().detach(this);
}

bool EditBox::initWithSize(const Size& size, const std::string& background) {
    if (!Widget::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    setTouchEnabled(true);
    if (!background.empty()) {
        background_ = Scale9Sprite::create(background);  // a file, else a sheet's frame
        if (background_) {
            addChild(background_, -1);
        }
    }
    label_ = Label::create();
    label_->setAnchorPoint({0, 0.5f});
    addChild(label_, 1);
    caret_ = DrawNode::create();
    caret_->setVisible(false);
    addChild(caret_, 2);
    setClippingEnabled(true);
    // Comes after the children exist, because setContentSize sizes the background and its refresh
    // lays out the label and caret.
    setContentSize(size);
    return true;
}

void EditBox::onExit() {
    // Leaving the scene during editing ends it first, so the delegate still hears
    // editBoxEditingDidEnd.
    closeKeyboard();
    Widget::onExit();
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (background_) {
        background_->setContentSize(size);
        background_->setPosition(size.width / 2, size.height / 2);
    }
    refresh();
}

// Applies the same filter and limit as typing, but writes text_ directly instead of through
// changeText, so the delegate is not told.
void EditBox::setText(const std::string& text) {
    std::string filtered = filter(text);
    if (maxLength_ > 0) {
        filtered = utf8::prefix(filtered, static_cast<size_t>(maxLength_));
    }
    text_ = filtered;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    placeholderIndent_.reset();
    refresh();
}

void EditBox::setFont(const std::string& font, float size) {
    fontName_ = font;
    // A size of zero or less keeps the current one, which lets callers change the font alone.
    fontSize_ = size > 0 ? size : fontSize_;
    refresh();
}

void EditBox::setFontName(const std::string& font) {
    setFont(font, fontSize_);
}

void EditBox::setFontSize(float size) {
    setFont(fontName_, size);
}

void EditBox::setFontColor(const Color4B& color) {
    fontColor_ = color;
    refresh();
}

void EditBox::setPlaceholderFont(const std::string& font, float size) {
    placeholderFontName_ = font;
    placeholderFontSize_ = size > 0 ? size : placeholderFontSize_;
    placeholderIndent_.reset();
    refresh();
}

// Width of the placeholder's leading spaces, measured as the whole string's width minus that of
// the string without them. It is cached until the placeholder or its font changes, since measuring
// builds two labels.
float EditBox::placeholderIndent() {
    if (!placeholderIndent_) {
        // Set before measuring, so an empty, unindented or all-space placeholder, or a failed
        // label, is cached as 0.
        placeholderIndent_ = 0.0f;
        const size_t first = placeholder_.find_first_not_of(' ');
        if (first != 0 && first != std::string::npos) {
            auto whole = Label::createWithSystemFont(placeholder_, placeholderFontName_,
                                                     placeholderFontSize_);
            auto letters = Label::createWithSystemFont(placeholder_.substr(first),
                                                       placeholderFontName_, placeholderFontSize_);
            if (whole && letters) {
                placeholderIndent_ =
                    std::max(0.0f, whole->getContentSize().width - letters->getContentSize().width);
            }
        }
    }
    return *placeholderIndent_;
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    placeholderColor_ = color;
    refresh();
}

// Stores the limit for later input; text already in the box stays as it is. Zero or less means no
// limit.
void EditBox::setMaxLength(int letters) {
    maxLength_ = letters;
}

void EditBox::setInputFlag(InputFlag flag) {
    inputFlag_ = flag;
    refresh();
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    alignment_ = alignment;
    refresh();
}

std::string EditBox::filter(const std::string& typed) const {
    std::string kept;
    for (char c : typed) {
        // Bytes of multi-byte letters pass except where only ASCII is allowed.
        const bool ascii = (static_cast<unsigned char>(c) & 0x80) == 0;
        // All bytes of a multi-byte letter have the high bit set, so they are kept or dropped
        // together and a letter is not split.
        const bool asciiOnly = inputMode_ == InputMode::NUMERIC ||
                               inputMode_ == InputMode::DECIMAL ||
                               inputMode_ == InputMode::PHONE_NUMBER;
        if (ascii ? allowedIn(inputMode_, c) : !asciiOnly) {
            kept += c;
        }
    }
    return kept;
}

void EditBox::openKeyboard() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (editing_) {
        return;
    }
    editing_ = true;
    Director::getInstance().getTextInput().attach(this);
    refresh();
    // The delegate may drop the last reference to this box during the call.
    RefPtr<EditBox> keepAlive(this);
    if (delegate_) {
        delegate_->editBoxEditingDidBegin(this);
    }
}

void EditBox::closeKeyboard() {
    if (editing_) {
        endEditing(false);
    }
}

void EditBox::endEditing(bool byReturn) {
    RefPtr<EditBox> keepAlive(this);
    editing_ = false;
    Director::getInstance().getTextInput().detach(this);  // our onFocusLost sees !editing_
    refresh();
    if (delegate_) {
        delegate_->editBoxEditingDidEnd(this);
        // Checked again because the callback just made may have cleared the delegate.
        if (byReturn && delegate_) {
            delegate_->editBoxReturn(this);
        }
    }
}

void EditBox::changeText(const std::string& text) {
    // Unchanged text causes neither a redraw nor a delegate call.
    if (text == text_) {
        return;
    }
    text_ = text;
    refresh();
    RefPtr<EditBox> keepAlive(this);
    if (delegate_) {
        delegate_->editBoxTextChanged(this, text_);
    }
}

void EditBox::insertText(const std::string& typed) {
    if (!editing_) {
        return;
    }
    std::string added = filter(typed);
    if (maxLength_ > 0) {
        const size_t have = utf8::letterCount(text_);
        const auto limit = static_cast<size_t>(maxLength_);
        // The limit counts letters, not bytes: with a limit of 10 and 8 present, the first 2
        // letters of a longer paste are kept. Testing have >= limit first keeps the unsigned
        // subtraction from wrapping when setMaxLength was lowered below the current length.
        added = have >= limit ? std::string() : utf8::prefix(added, limit - have);
    }
    if (!added.empty()) {
        changeText(text_ + added);
    }
}

void EditBox::deleteBackward() {
    if (editing_ && !text_.empty()) {
        changeText(utf8::dropLast(text_));
    }
}

void EditBox::insertReturn() {
    if (!editing_) {
        return;
    }
    if (inputMode_ == InputMode::ANY) {
        // Goes through insertText so that a line break counts towards the limit too.
        insertText("\n");
        return;
    }
    endEditing(true);
}

void EditBox::onFocusLost() {
    if (editing_) {
        endEditing(false);
    }
}

void EditBox::onTouchEnded(const Touch& touch) {
    // Read before the base handler, which may end the press and clear the highlight.
    const bool inside = isHighlighted();
    Widget::onTouchEnded(touch);
    if (inside && isEnabled()) {
        openKeyboard();
    }
}

void EditBox::refresh() {
    // Lets setters and setContentSize run before initWithSize has made the label.
    if (!label_) {
        return;
    }
    const Size& size = getContentSize();
    const bool showPlaceholder = text_.empty();
    std::string shown = text_;
    if (inputFlag_ == InputFlag::PASSWORD) {
        shown.clear();
        // One dot per letter rather than per byte; text_ keeps the real text.
        for (size_t i = utf8::letterCount(text_); i > 0; --i) {
            shown += kPasswordDot;
        }
    }
    if (showPlaceholder) {
        label_->setSystemFontName(placeholderFontName_);
        label_->setSystemFontSize(placeholderFontSize_);
        label_->setTextColor(placeholderColor_);
        label_->setString(placeholder_);
    } else {
        label_->setSystemFontName(fontName_);
        label_->setSystemFontSize(fontSize_);
        label_->setTextColor(fontColor_);
        label_->setString(shown);
    }
    // Typed text starts where the placeholder's first letter does (a placeholder may be
    // indented with spaces), so that it replaces the placeholder in place.
    const float indent = alignment_ == TextHAlignment::LEFT ? placeholderIndent() : 0;
    // Width 200 with an indent of 10 leaves 200 - 24 - 10 = 166. A left-aligned text 300 wide
    // being edited then gets x = 200 - 12 - 300 = -112, and clipping hides its start.
    const float room = std::max(0.0f, size.width - 2 * kPadding - indent);
    const float width = label_->getContentSize().width;
    // The placeholder carries its indent in its own spaces, so adding it here would count it
    // twice.
    float x = showPlaceholder ? kPadding : kPadding + indent;
    if (alignment_ == TextHAlignment::CENTER) {
        x = (size.width - width) / 2;
    } else if (alignment_ == TextHAlignment::RIGHT || (editing_ && width > room)) {
        // A long text being edited shows its end, where the caret is.
        x = size.width - kPadding - width;
    }
    label_->setPosition(x, size.height / 2);
    caret_->clear();
    caret_->setVisible(editing_);
    if (editing_) {
        // Over a placeholder the caret stands before its first visible letter; otherwise it stands
        // 2 units past the end of the text, where typing appends.
        const float caretX = showPlaceholder ? x + indent : x + width + 2;
        // Half the caret's height: a font size of 20 gives 12 above and 12 below the middle.
        const float h = fontSize_ * 0.6f;
        const Color4F colour(fontColor_);
        caret_->drawSolidRect({caretX, size.height / 2 - h}, {caretX + 3, size.height / 2 + h},
                              colour);
    }
}

}  // namespace engine
