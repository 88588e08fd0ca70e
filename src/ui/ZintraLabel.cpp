/*
 * Shows text with simple tags as wrapped words that can be tapped. The text is cut into pieces at
 * spaces and line breaks, each piece is read into runs of one font and colour, and each piece
 * becomes a container node with one label per run. The colour passes from piece to piece, so they
 * must be read in order. Setting the text only builds the nodes; formatText then places them
 * within the current width and sets the height. A tap is matched against the labels in these same
 * containers.
 */
#include "ui/ZintraLabel.h"

#include <algorithm>

#include "engine/actions/NodeActions.h"
#include "engine/base/MainThread.h"
#include "ui/Utils.h"

namespace {

const char* const kRunName = "label";
const char* const kRegularFont = "SegoeUI";
constexpr float kLineHeightPerPoint = 1.2f;
constexpr uint8_t kZeroOpacity = 20;
constexpr double kFadeInSeconds = 0.2;

struct Tag {
    const char* text;
    size_t length;
};
// In the order they are looked for.
constexpr Tag kTags[] = {{"<i>", 3}, {"<c2>", 4}, {"<c1>", 4}, {"</", 4}, {"<b>", 3}};

// `text` from `from` for `count` bytes, empty where that lies outside it.
std::string part(const std::string& text, size_t from, size_t count = std::string::npos) {
    // A tag that ends its piece has no text behind it and gives an empty string here, from which
    // no run is made.
    return from < text.size() ? text.substr(from, count) : "";
}

// The pieces words are built from: cut after every space (each keeps it); a line break
// stands alone, the text before it kept as a piece of its own (also when empty, except in the
// last piece).
std::vector<std::string> splitPieces(const std::string& source) {
    std::string text;
    for (const char c : source) {
        if (c == '\n') {
            // The added space makes the cut below fall right before the break, so each cut holds
            // at most one '\n', at its front. "\r\n" counts as one break, as '\r' is dropped.
            text += " \n";
        } else if (c != '\r') {
            text += c;
        }
    }
    std::vector<std::string> cut;
    size_t start = 0;
    for (size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', start)) {
        cut.push_back(text.substr(start, space + 1 - start));
        start = space + 1;
    }
    if (start < text.size()) {
        cut.push_back(text.substr(start));
    }
    std::vector<std::string> pieces;
    for (size_t i = 0; i < cut.size(); ++i) {
        const size_t lineBreak = cut[i].find('\n');
        if (lineBreak == std::string::npos) {
            pieces.push_back(cut[i]);
            continue;
        }
        // For "a\nb c" the cuts are "a ", "\nb " and "c", and the pieces "a ", "", "\n", "b ",
        // "c". The empty piece becomes a word without labels and with no width.
        const bool last = i + 1 == cut.size();
        if (!last || lineBreak > 0) {
            pieces.push_back(cut[i].substr(0, lineBreak));
        }
        pieces.emplace_back("\n");
        const std::string after = cut[i].substr(lineBreak + 1);
        if (!after.empty()) {
            pieces.push_back(after);
        }
    }
    return pieces;
}

}  // namespace

engine::RefPtr<ZintraLabel> ZintraLabel::create() {
    auto label = engine::adoptRef(new ZintraLabel());
    return label->init() ? label : nullptr;
}

void ZintraLabel::settextfont(const std::string& text, int size) {
    ENGINE_ASSERT_MAIN_THREAD();
    // The containers leave the tree before the list is cleared, because words is what tells which
    // children belong to the old text.
    for (const auto& word : words) {
        removeChild(word.node.get());
    }
    words.clear();
    labels.clear();
    runs.clear();
    fontSize = size;
    // Without this reset, a colour left open by the previous text would tint the new one.
    currentColor = engine::Color3B::black();
    if (text.empty()) {
        return;
    }
    for (const auto& piece : splitPieces(text)) {
        extract(piece);
    }
}

void ZintraLabel::extract(std::string piece) {
    // readRuns updates currentColor through its reference, which is how a colour opened in this
    // piece reaches the next one.
    for (CustomLabel& run : readRuns(std::move(piece), currentColor)) {
        runs.push_back(std::move(run));
    }
    finishWord();
}

// Reads one piece, consuming it from the front, one tag per turn. The colour outlives the piece
// but the font does not: "<c1>good morning</c1>" gives "good " in green and leaves green set, then
// "morning" in green before the closing tag returns to black. A bold or italic phrase therefore
// needs its tag on every word.
std::vector<CustomLabel> ZintraLabel::readRuns(std::string piece, engine::Color3B& currentColor) {
    static const engine::Color3B kGreen(177, 210, 116);
    static const engine::Color3B kBlue(0, 170, 245);
    std::vector<CustomLabel> out;
    const auto addRun = [&out](const std::string& text, const std::string& font,
                               const engine::Color3B& color) {
        if (!text.empty()) {
            out.push_back({text, font, color});
        }
    };
    while (true) {
        const size_t open = piece.find('<');
        const Tag* tag = nullptr;
        for (const Tag& candidate : kTags) {
            // Only the first '<' of what is left can start a tag. When it starts none, all the
            // rest is plain text, so "2<3<b>x" shows its "<b>" too.
            if (open != std::string::npos && piece.find(candidate.text) == open) {
                tag = &candidate;
                break;
            }
        }
        if (!tag) {
            addRun(piece, kRegularFont, currentColor);
            break;
        }
        addRun(piece.substr(0, open), kRegularFont, currentColor);
        const std::string name = tag->text;
        // The name in a closing tag is not compared: each one returns the colour to black, "</b>"
        // as much as "</c1>". If its '>' is missing, the rest of the piece is dropped.
        if (name == "</") {
            currentColor = engine::Color3B::black();
            const size_t close = piece.find('>', open);
            piece = close == std::string::npos ? "" : part(piece, close + 1);
            continue;
        }
        std::string font = kRegularFont;
        engine::Color3B color = currentColor;
        if (name == "<c1>" || name == "<c2>") {
            color = name == "<c1>" ? kGreen : kBlue;
            currentColor = color;
        } else if (name == "<i>") {
            // Italic text is black even within a coloured stretch, and since the black is stored,
            // the words after it are black as well.
            font = "fonts/font1i.ttf";
            color = engine::Color3B::black();
            currentColor = color;
        } else {
            font = "SegoeUI-Bold";
        }
        // The run goes up to the closing tag; without one in this piece the colour goes on
        // into the next words.
        const size_t textStart = open + tag->length;
        // Everything up to the closing tag is taken as it stands, so tags do not nest:
        // "<c1><b>x</b>" shows "<b>x" in green.
        const size_t closing = piece.find("</", textStart);
        if (closing == std::string::npos) {
            addRun(part(piece, textStart), font, color);
            break;
        }
        addRun(part(piece, textStart, closing - textStart), font, color);
        piece = part(piece, closing);  // the closing tag, handled above in the next turn
    }
    return out;
}

// Reads the text by the same two steps as settextfont but with a colour of its own, so it sees the
// very runs a label would show without building nodes or touching a label.
std::vector<std::string> ZintraLabel::markupProblems(const std::string& text) {
    std::vector<std::string> problems;
    engine::Color3B color = engine::Color3B::black();
    for (const auto& piece : splitPieces(text)) {
        for (const CustomLabel& run : readRuns(piece, color)) {
            // A tag shown as text: "<" with a ">" after it in the same run ("2 < 3" is text).
            const size_t open = run.text.find('<');
            // With no '<' in the run, open is npos and is passed on as "no close", so one test
            // below covers both cases.
            const size_t close = open == std::string::npos ? open : run.text.find('>', open);
            if (close != std::string::npos) {
                // Appended piece by piece: GCC 12 at -O3 warns falsely on "..." + std::string.
                std::string problem(1, '"');
                problem.append(run.text, open, close + 1 - open);
                problem.append("\" is not a tag of the label and shows as text");
                problems.push_back(std::move(problem));
            }
        }
    }
    if (!(color == engine::Color3B::black())) {
        problems.emplace_back("a colour (<c1> or <c2>) is never closed and colours the rest");
    }
    return problems;
}

// Turns the collected runs into one word and empties the list for the next piece. The labels stand
// side by side from x 0, so the final x is the word's width. A word is recorded even when it has
// no label.
void ZintraLabel::finishWord() {
    auto container = engine::Node::create();
    float x = 0;
    for (const auto& run : runs) {
        auto label =
            engine::Label::createWithSystemFont(run.text, run.font, static_cast<float>(fontSize));
        if (!label) {
            continue;
        }
        label->setTextColor(engine::Color4B(run.color, 255));
        label->setAnchorPoint({0, 0});
        label->setPosition(x, 0);
        label->setName(kRunName);
        container->addChild(label);
        labels.push_back(label);
        x += label->getContentSize().width;
        if (run.text.find('\n') != std::string::npos) {
            // This mark is how formatText knows to start a new line and reportTap knows to skip
            // the word.
            container->setTag(kLineBreakTag);
        }
    }
    addChild(container);
    words.push_back({x, container});
    runs.clear();
}

// Needs the width set beforehand and can be repeated after it changes, as positions are worked out
// afresh. At font size 50 a line is 60 high; in a width of 200, words 120, 100 and 50 wide land at
// (0, -60), (0, -120) and (100, -120), since 120 + 100 exceeds 200.
void ZintraLabel::formatText() {
    ENGINE_ASSERT_MAIN_THREAD();
    const float lineHeight = kLineHeightPerPoint * static_cast<float>(fontSize);
    const float width = getContentSize().width;
    float x = 0;
    float y = -lineHeight;
    for (const auto& word : words) {
        const bool lineBreak = word.node->getTag() == kLineBreakTag;
        // A word that does not fit goes to the next line, unless it starts a line already.
        if (lineBreak || (x > 0 && x + word.width > width)) {
            x = 0;
            y -= lineHeight;
        }
        word.node->setPosition(x, y);
        x += word.width;
    }
    // Lines were laid downwards from 0, so y is now minus the total height. Lifting each word by
    // that height puts the last line at 0: in the example above, -60 and -120 become 60 and 0.
    const float height = words.empty() ? 0 : -y;
    for (const auto& word : words) {
        word.node->setPositionY(word.node->getPositionY() + height);
    }
    setContentSize({width, height});
}

void ZintraLabel::setInteractive(std::function<void(const std::string&)> callback) {
    // An empty callback is replaced by one that does nothing, because calling an empty
    // std::function throws.
    interactive_callback = callback ? std::move(callback) : [](const std::string&) {};
    setTouchEnabled(true);
}

void ZintraLabel::onTouchEnded(const engine::Touch& touch) {
    // Read before the base class ends the touch, as that may change the highlight. The extra
    // reference keeps the label alive through the base call and the callback, either of which may
    // lead to its release.
    const bool tapped = isHighlighted() && isEnabled();
    engine::RefPtr<ZintraLabel> keepAlive(this);
    Layout::onTouchEnded(touch);
    if (tapped) {
        reportTap(touch.getLocation());
    }
}

void ZintraLabel::reportTap(const engine::Vec2& worldPoint) {
    for (const auto& word : words) {
        if (word.node->getTag() == kLineBreakTag) {
            continue;
        }
        // The runs are joined first, so a tap on any part of a word reports all of it, including
        // punctuation and the trailing space: "Don't, " arrives just like that.
        std::string text;
        for (const auto& child : word.node->getChildren()) {
            if (auto* run = dynamic_cast<engine::Label*>(child.get());
                run && run->getName() == kRunName) {
                text += run->getString();
            }
        }
        // Words without a Latin letter, such as numbers, dashes or Cyrillic, do not react to taps.
        if (!Utils::existEnLetters(text)) {
            continue;
        }
        for (const auto& child : word.node->getChildren()) {
            const engine::Rect area(child->convertToWorldSpace({0, 0}), child->getContentSize());
            if (child->getName() == kRunName && area.containsPoint(worldPoint)) {
                auto callback = interactive_callback;  // the callback may replace itself
                callback(text);
                // Leaving at once matters: the callback may set a new text, which clears the list
                // these loops are walking.
                return;
            }
        }
    }
}

void ZintraLabel::setzeroOpacity() {
    for (const auto& label : labels) {
        // The labels stay faintly visible, at 20 of 255, rather than vanishing.
        label->setOpacity(kZeroOpacity);
    }
}

void ZintraLabel::fadeIn() {
    for (const auto& label : labels) {
        label->runAction(engine::FadeIn::create(kFadeInSeconds));
    }
}
