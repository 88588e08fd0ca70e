/*
 * Covers the cutting of a label to a width and the two-font text block laid out from such cuts.
 * fixLabel shortens the label in place and returns the text that didn't fit, so a caller can feed
 * the rest into the next line until it is empty. Widths are measured with real labels in the same
 * font and size rather than written as numbers, which keeps the cases independent of the font's
 * metrics. The block tests then check order, positions and termination of the resulting lines.
 */
#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "engine/text/Label.h"
#include "ui/Utils.h"

namespace {

class UtilsLabelTest : public ui_testing::UiTest {
protected:
    // The size must stay equal to the one in label(), or the measured limits would no longer fall
    // between the intended letters.
    static float widthOf(const std::string& text, const std::string& font = "SegoeUI") {
        return engine::Label::createWithSystemFont(text, font, 40)->getContentSize().width;
    }
    static engine::RefPtr<engine::Label> label(const std::string& text) {
        return engine::Label::createWithSystemFont(text, "SegoeUI", 40);
    }
    // The texts of the layout's labels, top line first.
    static std::vector<std::string> texts(const engine::Node& layout) {
        std::vector<std::string> found;
        for (const auto& child : layout.getChildren()) {
            // Children that are not labels are skipped.
            if (auto* text = dynamic_cast<engine::Label*>(child.get())) {
                found.push_back(text->getString());
            }
        }
        return found;
    }
};

TEST_F(UtilsLabelTest, FixLabelKeepsWhatFitsAndReturnsTheRest) {
    auto fits = label("ab cd");
    EXPECT_EQ(Utils::fixLabel(fits.get(), widthOf("ab cd") + 10, true), "");
    EXPECT_EQ(fits->getString(), "ab cd");

    auto cut = label("ab cd");
    // The limit has room for "ab" plus one unit, so the cut falls at the word boundary. The space
    // stays at the front of the rest, and joining both parts gives back the original text.
    EXPECT_EQ(Utils::fixLabel(cut.get(), widthOf("ab") + 1, true), " cd");
    EXPECT_EQ(cut->getString(), "ab");

    auto russian = label("мама мыла раму");
    EXPECT_EQ(Utils::fixLabel(russian.get(), widthOf("мама мыла") + 1, true), " раму");
    EXPECT_EQ(russian->getString(), "мама мыла");
}

TEST_F(UtilsLabelTest, FixLabelCutsAWordWiderThanTheWidthBetweenLetters) {
    auto wide = label("abcdefgh ij");
    // With no word boundary inside the limit, the cut falls back to letters; the rest starts
    // directly with the next letter.
    const std::string rest = Utils::fixLabel(wide.get(), widthOf("abc") + 1, true);
    EXPECT_EQ(wide->getString(), "abc");
    EXPECT_EQ(rest, "defgh ij");

    // Even a width below one letter moves on by a letter, so repeated cuts end.
    std::string text = "Переподготовка";
    int cuts = 0;
    // The bound of 100 turns an endless loop into a failed count. The word has 14 letters and each
    // pass takes one, hence 14 cuts.
    while (!text.empty() && cuts < 100) {
        auto line = label(text);
        text = Utils::fixLabel(line.get(), 1, true);
        EXPECT_EQ(line->getString().empty(), false);
        ++cuts;
    }
    EXPECT_EQ(cuts, 14);

    auto none = label("ab");
    // Zero width places nothing and returns the whole text, so a loop over the rest would not end
    // here; callers have to treat that case themselves. A null label gives an empty rest.
    EXPECT_EQ(Utils::fixLabel(none.get(), 0, true), "ab");
    EXPECT_EQ(none->getString(), "");
    EXPECT_EQ(Utils::fixLabel(nullptr, 100, true), "");
}

TEST_F(UtilsLabelTest, FixLabelByLettersIgnoresSpaces) {
    auto letters = label("ab cd");
    // The false flag allows a cut inside "cd", where cutting by words would have stopped after
    // "ab".
    EXPECT_EQ(Utils::fixLabel(letters.get(), widthOf("ab c") + 1, false), "d");
    EXPECT_EQ(letters->getString(), "ab c");
}

TEST_F(UtilsLabelTest, BoldAndNormalShareTheFirstLineWhenTheyFit) {
    auto block =
        Utils::createBoldNormalLabelWithLeftAlignment(1000, "cat ", "кошка", 40, {50, 50, 50});
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(texts(*block), (std::vector<std::string>{"cat ", "кошка"}));
    auto* bold = dynamic_cast<engine::Label*>(block->getChildren()[0].get());
    auto* normal = dynamic_cast<engine::Label*>(block->getChildren()[1].get());
    EXPECT_EQ(bold->getSystemFontName(), "SegoeUI-Bold");
    EXPECT_EQ(normal->getSystemFontName(), "SegoeUI");
    // The normal text begins exactly where the bold one ends; the space between them belongs to
    // the bold string "cat ".
    EXPECT_FLOAT_EQ(normal->getPositionX(), bold->getContentSize().width);
    EXPECT_FLOAT_EQ(normal->getPositionY(), bold->getPositionY());
    EXPECT_EQ(normal->getTextColor(), engine::Color4B(50, 50, 50, 255));
    // The block keeps the requested width even though the texts are narrower, while its height
    // follows the single line.
    EXPECT_FLOAT_EQ(block->getContentSize().width, 1000);
    EXPECT_NEAR(block->getContentSize().height, bold->getContentSize().height, 1);
}

TEST_F(UtilsLabelTest, LongTextsWrapByWordsWithinTheWidth) {
    // Measured in bold, since the first line is bold: it has room for three words but not for
    // "fox".
    const float width = widthOf("the quick brown", "SegoeUI-Bold") + 5;
    auto block = Utils::createBoldNormalLabelWithLeftAlignment(
        width, "the quick brown fox ", "jumps over the lazy dog", 40, {0, 0, 0});
    ASSERT_NE(block, nullptr);
    // A bold rest keeps the space of its cut; a normal one drops it.
    EXPECT_EQ(texts(*block),
              (std::vector<std::string>{"the quick brown", " fox ", "jumps over", "the lazy dog"}));
    float previousTop = block->getContentSize().height + 1;
    for (const auto& child : block->getChildren()) {
        auto* line = dynamic_cast<engine::Label*>(child.get());
        ASSERT_NE(line, nullptr);
        EXPECT_LE(line->getPositionX() + line->getContentSize().width, width + 0.01f)
            << line->getString();
        // Labels are positioned by their vertical middle, so half the height is added to get the
        // top. Two labels on one line share a top, which is why equality is accepted.
        const float top = line->getPositionY() + line->getContentSize().height / 2;
        EXPECT_LE(top, previousTop + 0.01f) << line->getString();  // lines go downwards
        previousTop = top;
    }
    const auto& children = block->getChildren();
    EXPECT_FLOAT_EQ(children[2]->getPositionY(), children[1]->getPositionY());  // "jumps"
    EXPECT_GT(children[2]->getPositionX(), 0);
    // The last line's bottom edge lies at 0, so the block's height has no spare space below the
    // text.
    EXPECT_NEAR(children.back()->getPositionY() - children.back()->getContentSize().height / 2, 0,
                0.01f);
}

TEST_F(UtilsLabelTest, AWordWiderThanTheBlockIsCutAndTheLayoutEnds) {
    // Measured in the normal font, so a bold line may hold fewer letters than "abc"; the test
    // therefore checks widths and the joined text, not the individual pieces.
    const float width = widthOf("abc") + 1;
    auto block = Utils::createBoldNormalLabelWithLeftAlignment(width, "abcdefghij", " klmnopqrstu",
                                                               40, {0, 0, 0});
    ASSERT_NE(block, nullptr);
    std::string letters;
    for (const auto& child : block->getChildren()) {
        auto* line = dynamic_cast<engine::Label*>(child.get());
        ASSERT_NE(line, nullptr);
        EXPECT_LE(line->getContentSize().width, width) << line->getString();
        letters += line->getString();
    }
    // Nothing is lost or repeated across the cuts except the space before "k", which is dropped at
    // the line start.
    EXPECT_EQ(letters, "abcdefghijklmnopqrstu");
    EXPECT_GE(block->getChildrenCount(), 6u);

    auto empty = Utils::createBoldNormalLabelWithLeftAlignment(0, "ab", "cd", 40, {0, 0, 0});
    ASSERT_NE(empty, nullptr);  // no room at all: nothing placed, and it ends
    EXPECT_TRUE(texts(*empty).empty());
}

}  // namespace
