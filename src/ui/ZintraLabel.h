#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Color.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"

// One styled run of a word: its text, its font (a font name or a font file) and colour.
struct CustomLabel {
    std::string text;
    std::string font;
    engine::Color3B color;
};

// One placed word: the width of its runs together and the container holding their labels.
struct CustomZintraLabel {
    float width = 0;
    engine::RefPtr<engine::Node> node;
};

// A block of marked-up lesson text that wraps at the label's width, and can report the
// English word the learner tapped. Owned by the node tree; main thread.
//
// Markup: "<c1>" green (#B1D274) and "<c2>" blue (#00AAF5) colour the text until a closing
// tag, also over several words; "<i>" (italic) and "<b>" (bold) style the rest of the word
// that holds them; "</…>" ends a run and resets the colour to black (a "/" that starts no
// closing tag is text). Other tags and stray "<" show as text. Each word is a child node of the
// label holding one text label per run, each named "label"; a word that holds a line break is
// tagged kLineBreakTag.
//
// Use: create, settextfont(text, size), setContentSize({wrap width, 0}), formatText().
class ZintraLabel : public engine::Layout {
public:
    static constexpr int kLineBreakTag = 1;

    static engine::RefPtr<ZintraLabel> create();

    // Splits `text` into words and builds them at `fontSize` (design points), replacing what
    // the label held; the colour starts black. An empty text builds nothing.
    void settextfont(const std::string& text, int fontSize);
    // Places the words in lines of 1.2 × the font size inside the content width and sets the
    // content height to hold them. A word wider than the width stands alone on its line; a
    // line break starts a new line.
    void formatText();
    // Taps (completed, on a run of a word with a Latin letter) call `callback` with that
    // word's text, punctuation and trailing space included.
    void setInteractive(std::function<void(const std::string&)> callback);
    // Every run label at opacity 20 of 255; fadeIn brings them to full opacity in 0.2 s.
    void setzeroOpacity();
    void fadeIn();

    // What the label would show wrongly of `text`, one line each: a tag it does not know
    // (shown as text), a colour run never closed. Empty for text it shows as meant. Pure; any
    // thread (the course checker reads texts with it).
    static std::vector<std::string> markupProblems(const std::string& text);

    const std::vector<CustomZintraLabel>& getWords() const { return words; }
    const std::vector<engine::RefPtr<engine::Label>>& getLabels() const { return labels; }
    int getFontSize() const { return fontSize; }

protected:
    ZintraLabel() = default;
    void onTouchEnded(const engine::Touch& touch) override;

private:
    // Builds one word from a piece of the text (its runs, then its container).
    void extract(std::string piece);
    // The styled runs of one piece, from `currentColor` on, which it leaves as the piece ends.
    static std::vector<CustomLabel> readRuns(std::string piece, engine::Color3B& currentColor);
    void finishWord();
    void reportTap(const engine::Vec2& worldPoint);

    std::vector<CustomLabel> runs;
    std::vector<CustomZintraLabel> words;
    std::vector<engine::RefPtr<engine::Label>> labels;
    engine::Color3B currentColor = engine::Color3B::black();
    int fontSize = 0;
    std::function<void(const std::string&)> interactive_callback = [](const std::string&) {};
};
