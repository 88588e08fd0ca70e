#include <algorithm>

#include "api/ZintraStringUtils.h"
#include "engine/base/MainThread.h"
#include "ui/Utils.h"

namespace {

// Shows the first `letters` letters of `text` in `label` and returns its width.
float show(engine::Label& label, const std::wstring& text, size_t letters) {
    label.setString(ZintraStringUtils::wstring2string(text.substr(0, letters)));
    return label.getContentSize().width;
}

// The most letters of `text` from the start, at least one, that fit `maxWidth` (widths grow
// with the letters shown). Leaves them shown.
size_t showLettersThatFit(engine::Label& label, const std::wstring& text, float maxWidth) {
    size_t fits = 1;
    size_t tooMany = text.size() + 1;
    while (fits + 1 < tooMany) {
        const size_t middle = fits + (tooMany - fits) / 2;
        if (show(label, text, middle) > maxWidth) {
            tooMany = middle;
        } else {
            fits = middle;
        }
    }
    show(label, text, fits);
    return fits;
}

// fixLabel's cut; `cutLongWord` false leaves the label empty when not even the first word
// fits (for text that may move on to a fresh line instead).
std::string fitPrefix(engine::Label& label, float maxWidth, bool byWords, bool cutLongWord) {
    const std::wstring text = ZintraStringUtils::string2wstring(label.getString());
    label.setString("");
    if (!(maxWidth > 0) || text.empty()) {
        return ZintraStringUtils::wstring2string(text);
    }
    size_t shown = 0;
    if (byWords) {
        while (label.getContentSize().width < maxWidth && shown < text.size()) {
            const size_t next = std::min(text.find(L' ', shown + 1), text.size());
            if (show(label, text, next) > maxWidth) {
                show(label, text, shown);
                break;
            }
            shown = next;
        }
    }
    if (shown == 0 && (cutLongWord || !byWords)) {
        shown = showLettersThatFit(label, text, maxWidth);
    }
    return ZintraStringUtils::wstring2string(text.substr(shown));
}

// The lines of a bold/normal block, top line first; each line's labels from the left.
class LineStack {
public:
    LineStack(float width, float fontSize, const engine::Color3B& colour)
        : width_(width), fontSize_(fontSize), colour_(colour) {}

    // Appends `text` in `font` on the current line after what is there, the rest on new lines
    // below. When the current line is not empty and the first word does not fit the room left,
    // the text starts on a fresh line instead; a word wider than a whole line is cut between
    // letters. `dropLeadingSpace` drops the space a cut leaves in front of the rest. False when
    // a label cannot be made.
    bool add(std::string text, const std::string& font, bool dropLeadingSpace) {
        bool freshLine = lines_.empty() || x_ <= 0;
        if (lines_.empty()) {
            lines_.emplace_back();
        }
        while (!text.empty()) {
            auto label = engine::Label::createWithSystemFont(text, font, fontSize_);
            if (!label) {
                return false;
            }
            label->setTextColor(engine::Color4B(colour_, 255));
            label->setAnchorPoint({0, 0.5f});
            std::string rest;
            if (label->getContentSize().width > width_ - x_) {
                rest = fitPrefix(*label, width_ - x_, true, freshLine);
            }
            if (!label->getString().empty()) {
                label->setPositionX(x_);
                x_ += label->getContentSize().width;
                lines_.back().push_back(label);
            } else if (freshLine) {
                return true;  // no room at all (a width of 0 or less): nothing more to place
            }
            if (rest.empty()) {
                break;
            }
            if (dropLeadingSpace && rest.front() == ' ') {
                rest.erase(0, 1);
            }
            text = rest;
            lines_.emplace_back();
            x_ = 0;
            freshLine = true;
        }
        return true;
    }

    // Adds every label to `layout`, in order, and makes it as high as the lines.
    void placeInto(engine::Layout& layout) const {
        std::vector<float> heights;
        float total = 0;
        for (const auto& line : lines_) {
            float height = 0;
            for (const auto& label : line) {
                height = std::max(height, label->getContentSize().height);
            }
            heights.push_back(height);
            total += height;
        }
        layout.setContentSize({width_, total});
        float top = total;
        for (size_t i = 0; i < lines_.size(); ++i) {
            for (const auto& label : lines_[i]) {
                label->setPositionY(top - heights[i] / 2);
                layout.addChild(label);
            }
            top -= heights[i];
        }
    }

private:
    float width_;
    float fontSize_;
    engine::Color3B colour_;
    float x_ = 0;
    std::vector<std::vector<engine::RefPtr<engine::Label>>> lines_;
};

}  // namespace

std::string Utils::fixLabel(engine::Label* label, float maxWidth, bool byWords) {
    ENGINE_ASSERT_MAIN_THREAD();
    return label ? fitPrefix(*label, maxWidth, byWords, true) : "";
}

engine::RefPtr<engine::Layout> Utils::createBoldNormalLabelWithLeftAlignment(
    float width, const std::string& bold, const std::string& normal, float fontSize,
    const engine::Color3B& colour) {
    ENGINE_ASSERT_MAIN_THREAD();
    auto layout = engine::Layout::create();
    LineStack lines(width, fontSize, colour);
    if (!layout || !lines.add(bold, "SegoeUI-Bold", false) || !lines.add(normal, "SegoeUI", true)) {
        return nullptr;
    }
    lines.placeInto(*layout);
    return layout;
}
