/*
 * Tests a label that turns small markup into styled runs, wraps them as words, reports tapped
 * words and fades in. make() follows the order the label needs: text and size, then the available
 * width, then formatText(), which builds the words and sets the height. The result is read at two
 * levels, as words with their runs below them through getWords(), and as one flat list of runs
 * through getLabels(). Further tests check the markup checker against the same rules and look for
 * the run colours in a rendered picture.
 */
#include "ui/ZintraLabel.h"

#include <gtest/gtest.h>

#include "UiTestEnvironment.h"
#include "engine/image/Image.h"

namespace {

using ui_testing::near;

const engine::Color3B kBlack(0, 0, 0);
const engine::Color3B kGreen(177, 210, 116);
const engine::Color3B kBlue(0, 170, 245);

// One piece of text in a single font and colour. The defaulted comparison lets whole nested
// vectors be checked at once.
struct StyledRun {
    std::string text;
    std::string font;
    engine::Color3B color;
    bool operator==(const StyledRun&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// StyledRun. The casts make colour bytes print as numbers, not as characters.
void PrintTo(const StyledRun& run, std::ostream* out) {
    *out << '"' << run.text << "\" " << run.font << " (" << int(run.color.r) << ','
         << int(run.color.g) << ',' << int(run.color.b) << ')';
}

class ZintraLabelTest : public ui_testing::UiTest {
protected:
    engine::RefPtr<ZintraLabel> make(const std::string& text, int size, float width) {
        auto label = ZintraLabel::create();
        label->settextfont(text, size);
        // The width must be known before formatText() wraps the words; the height of 0 is a
        // placeholder that formatting replaces.
        label->setContentSize({width, 0});
        label->formatText();
        label->setPosition(100, 1000);
        engine.scene().addChild(label);
        return label;
    }
    // The runs of each word, in order.
    static std::vector<std::vector<StyledRun>> runsOf(const ZintraLabel& label) {
        std::vector<std::vector<StyledRun>> words;
        for (const auto& word : label.getWords()) {
            auto& runs = words.emplace_back();
            for (const auto& child : word.node->getChildren()) {
                // A cast to a reference throws if a word ever holds something other than a label,
                // so a wrong child can't pass unnoticed.
                const auto& run = dynamic_cast<const engine::Label&>(*child);
                EXPECT_EQ(run.getName(), "label");
                runs.push_back(
                    {run.getString(), run.getSystemFontName(), run.getTextColor().rgb()});
            }
        }
        return words;
    }
    // The centre of a run in world space.
    static engine::Vec2 centreOf(const engine::Node& run) {
        const engine::Rect box = run.getWorldBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
};

TEST_F(ZintraLabelTest, MarkupGivesRunsTheirFontsAndColours) {
    // Words end after their space, and a word holds one run per style: in "words</c1> b" the space
    // after the tag is a black run of the same word. A colour carries over to later words until a
    // closing tag, whereas <b> ends with its word. A closing tag drops the whole style, whatever
    // its name: after "</b>" inside <c1> the text is black again, and "</c1>" ends a <b>.
    const struct {
        const char* text;
        std::vector<std::vector<StyledRun>> want;
    } cases[] = {
        {"a <c1>red words</c1> b",
         {{{"a ", "SegoeUI", kBlack}},
          {{"red ", "SegoeUI", kGreen}},
          {{"words", "SegoeUI", kGreen}, {" ", "SegoeUI", kBlack}},
          {{"b", "SegoeUI", kBlack}}}},
        {"<b>two words</b>", {{{"two ", "SegoeUI-Bold", kBlack}}, {{"words", "SegoeUI", kBlack}}}},
        {"x<y", {{{"x<y", "SegoeUI", kBlack}}}},
        {"<c2>sky</c2>, <i>it</i>!",
         {{{"sky", "SegoeUI", kBlue}, {", ", "SegoeUI", kBlack}},
          {{"it", "fonts/font1i.ttf", kBlack}, {"!", "SegoeUI", kBlack}}}},
        {"<c1>bold <b>green</b> on",
         {{{"bold ", "SegoeUI", kGreen}},
          {{"green", "SegoeUI-Bold", kGreen}, {" ", "SegoeUI", kBlack}},
          {{"on", "SegoeUI", kBlack}}}},
        {"<c2>no end here",
         {{{"no ", "SegoeUI", kBlue}}, {{"end ", "SegoeUI", kBlue}}, {{"here", "SegoeUI", kBlue}}}},
        {"<c1>a/an</c1> or",
         {{{"a/an", "SegoeUI", kGreen}, {" ", "SegoeUI", kBlack}}, {{"or", "SegoeUI", kBlack}}}},
        {"<b>x</c1>y", {{{"x", "SegoeUI-Bold", kBlack}, {"y", "SegoeUI", kBlack}}}},
        {"<u>x</u>", {{{"<u>x</u>", "SegoeUI", kBlack}}}},  // no tag of ours: all text
        {"a <", {{{"a ", "SegoeUI", kBlack}}, {{"<", "SegoeUI", kBlack}}}},
        {"<c1>", {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = make(c.text, 20, 1000);
        EXPECT_EQ(runsOf(*label), c.want);
    }
}

TEST_F(ZintraLabelTest, BrokenMarkupShowsWhatItCanAndNeverFails) {
    // An unfinished closing tag at the end disappears, while a lone slash stays as text. Bytes
    // that aren't valid UTF-8 pass through unchanged, and an extra "<" before a tag makes the tags
    // of that word show as text.
    const struct {
        const char* text;
        std::string shown;  // the runs' texts together
    } cases[] = {
        {"<c1>/", "/"},     {"</", ""},
        {"<b>x/", "x/"},    {"</c1", ""},
        {"<i>a</", "a"},    {"a</c1>", "a"},
        {"<c2>a</c2", "a"}, {"<<c1>x</c1>", "<<c1>x</c1>"},
        {"<b></b>", ""},    {"\xD0<c1>\xFF</c1>", "\xD0\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = make(c.text, 20, 100);
        std::string shown;
        // The flat list crosses word borders, so the joined text doesn't depend on how the narrow
        // width of 100 wraps it.
        for (const auto& run : label->getLabels()) {
            shown += run->getString();
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// The course checker reads texts with the label's own rules: what it reports is what the
// label shows wrongly, and nothing the label shows as meant.
TEST(ZintraLabelMarkupTest, ProblemsAreWhatTheLabelShowsWrongly) {
    // The messages are compared word for word, so rewording them in the label means changing them
    // here. The suite has its own name because GoogleTest doesn't allow TEST and TEST_F in one
    // suite; the check is static and needs no engine.
    const std::string unknown = " is not a tag of the label and shows as text";
    const std::string open = "a colour (<c1> or <c2>) is never closed and colours the rest";
    // An unknown tag is reported once, by its opening form, and its closing tag adds nothing. In
    // the <c2>…<c1>…</c1> case the closing tag ends both colours, so the single report is for the
    // last <c1>. Unknown tags come before the open colour in the list.
    const struct {
        std::string text;
        std::vector<std::string> want;
    } cases[] = {
        {"", {}},
        {"plain words", {}},
        {"<c1>Hello!</c1> — Привет!\n<i>так</i> говорят", {}},
        {"<b>two words</b> <c2>blue over words</c2>", {}},
        {"<b>bold to the end of the word", {}},  // <b> styles the rest of its word only
        {"2 < 3 > 1", {}},                       // "<" and ">" in different words
        {"x<y", {}},
        {"<c3>Hi!</c3>", {"\"<c3>\"" + unknown}},
        {"<u>under</u> <c1>x</c1>", {"\"<u>\"" + unknown}},
        {"a<br>b", {"\"<br>\"" + unknown}},
        {"<c1>never closed", {open}},
        {"<c2>blue <c1>green</c1> black <c1>open", {open}},
        {"<p>text <c1>open", {"\"<p>\"" + unknown, open}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZintraLabel::markupProblems(c.text), c.want);
    }
}

TEST_F(ZintraLabelTest, OneLineIsOneAndAFifthOfTheFontSizeHigh) {
    auto label = make("a <c1>red words</c1> b", 20, 1000);
    // Four words but five runs: "words " consists of a green run and a black space.
    ASSERT_EQ(label->getWords().size(), 4u);
    EXPECT_EQ(label->getLabels().size(), 5u);
    // Font size 20 × 1.2 = 24.
    EXPECT_FLOAT_EQ(label->getContentSize().height, 24);
    float x = 0;
    for (const auto& word : label->getWords()) {
        // Words follow each other without extra spacing, since the space is already part of the
        // preceding word's width.
        EXPECT_FLOAT_EQ(word.node->getPositionX(), x);
        EXPECT_FLOAT_EQ(word.node->getPositionY(), 0);
        EXPECT_EQ(word.node->getParent(), label.get());
        x += word.width;
    }
    EXPECT_TRUE(make("", 20, 1000)->getWords().empty());
    EXPECT_FLOAT_EQ(make("", 20, 1000)->getContentSize().height, 0);
}

TEST_F(ZintraLabelTest, LineBreaksAndWideWordsStartLines) {
    auto broken = make("short\r\nline", 30, 1000);
    const auto& words = broken->getWords();
    // "short ", the break, "line".
    ASSERT_EQ(words.size(), 3u);
    // The break is an entry of its own in the word list, recognised by its tag, and "\r\n" makes
    // one break, not two. Code that walks the words has to expect such entries.
    EXPECT_EQ(words[1].node->getTag(), ZintraLabel::kLineBreakTag);
    EXPECT_FLOAT_EQ(broken->getContentSize().height, 2 * 36);
    // Positions count from the bottom: with lines of 30 × 1.2 = 36 the first of two lines sits at
    // 36 and the last at 0.
    EXPECT_FLOAT_EQ(words[0].node->getPositionY(), 36);
    EXPECT_FLOAT_EQ(words[2].node->getPositionX(), 0);
    EXPECT_FLOAT_EQ(words[2].node->getPositionY(), 0);
    // Inside a text, the piece before a break is a word even when empty.
    EXPECT_EQ(make("a\nb c", 30, 1000)->getWords().size(), 5u);

    auto wide = make("Transportation is a long word", 40, 200);
    const auto& first = wide->getWords()[0];
    // Guards the case itself: if the font made the word fit into 200, the checks below would prove
    // nothing.
    ASSERT_GT(first.width, 200);
    EXPECT_FLOAT_EQ(first.node->getPositionX(), 0);  // alone on the first line, none empty
    // One line is 40 × 1.2 = 48 high, so this is the topmost line; an empty line before the wide
    // word would push it lower.
    EXPECT_FLOAT_EQ(first.node->getPositionY(), wide->getContentSize().height - 48);
    const auto& second = wide->getWords()[1];
    EXPECT_FLOAT_EQ(second.node->getPositionX(), 0);
    EXPECT_LT(second.node->getPositionY(), first.node->getPositionY());
    for (const auto& word : wide->getWords()) {
        // A word at the start of a line may exceed the width, because there is no better place for
        // it. Words further right must fit.
        if (word.node->getPositionX() > 0) {
            EXPECT_LE(word.node->getPositionX() + word.width, 200);
        }
        EXPECT_GE(word.node->getPositionY(), 0);
    }
}

TEST_F(ZintraLabelTest, TappedEnglishWordIsReportedWithItsPunctuation) {
    auto label = make("Скажи <c1>hello,</c1> world\nдруг", 40, 1200);
    std::vector<std::string> tapped;
    // The callback stores into a local vector by reference, so the vector has to outlive the taps
    // made through the label.
    label->setInteractive([&](const std::string& word) { tapped.push_back(word); });
    engine.advanceFrames(1);
    const auto& words = label->getWords();
    // The tap hits the green run "hello,", yet the reported text is the whole word with the black
    // space from its second run. A caller that wants the bare word has to strip punctuation and
    // the trailing space.
    engine.tap(centreOf(*words[1].node->getChildren()[0]));      // "hello,"
    engine.tap(centreOf(*words[0].node->getChildren()[0]));      // Russian: nothing
    engine.tap(centreOf(*words[2].node->getChildren()[0]));      // "world"
    engine.tap(centreOf(*words.back().node->getChildren()[0]));  // Russian: nothing
    EXPECT_EQ(tapped, (std::vector<std::string>{"hello, ", "world "}));

    // A drag that ends elsewhere is no tap.
    engine.touchDown(centreOf(*words[1].node->getChildren()[0]));
    engine.touchUp({10, 10});
    EXPECT_EQ(tapped.size(), 2u);
}

TEST_F(ZintraLabelTest, ZeroOpacityFadesInOverAFifthOfASecond) {
    auto label = make("<c2>Board</c2> text", 40, 1000);
    label->setzeroOpacity();
    for (const auto& run : label->getLabels()) {
        // Despite the method's name the starting opacity is 20, not 0.
        EXPECT_EQ(run->getOpacity(), 20);
    }
    label->fadeIn();
    // Halfway through the 0.2 seconds the opacity must lie strictly between both ends, which shows
    // a gradual change and not a jump.
    engine.advanceSeconds(0.1);
    EXPECT_GT(label->getLabels()[0]->getOpacity(), 20);
    EXPECT_LT(label->getLabels()[0]->getOpacity(), 255);
    // Together 0.21 seconds have passed, slightly more than the fade takes, so the final value is
    // reached.
    engine.advanceSeconds(0.11);
    for (const auto& run : label->getLabels()) {
        EXPECT_EQ(run->getOpacity(), 255);
    }
}

// Draws a coloured text headlessly and keeps the picture beside the test
// ("ZintraLabelScreenshot.png" in the test's working folder) for a look.
TEST_F(ZintraLabelTest, HeadlessScreenshotShowsTheColours) {
    auto label = make(
        "Say <c1>green words</c1> and <c2>blue ones</c2>,\n<b>bold</b> and "
        "<i>italic</i> — и по-русски.",
        70, 1300);
    engine.advanceFrames(1);
    const auto picture = render();
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_TRUE(
        engine::ImageCodec::save(picture, "ZintraLabelScreenshot.png", engine::ImageFormat::Png));
    // Some pixel of each coloured run carries its colour.
    const auto hasColour = [&](const engine::Node& run, const engine::Color3B& colour) {
        const engine::Rect box = run.getWorldBoundingBox();
        for (float y = box.getMinY(); y < box.getMaxY(); y += 1) {
            for (float x = box.getMinX(); x < box.getMaxX(); x += 1) {
                // The tolerance of 12 is wider than the default 3 to allow for blended glyph
                // pixels.
                if (near(pixelAt(picture, {x, y}), engine::Color4B(colour, 255), 12)) {
                    return true;
                }
            }
        }
        return false;
    };
    // Indexes follow the words of the first line: 0 "Say ", 1 "green ", 2 "words ", 3 "and ", 4
    // "blue ".
    const auto& words = label->getWords();
    EXPECT_TRUE(hasColour(*words[1].node->getChildren()[0], kGreen));  // "green "
    EXPECT_TRUE(hasColour(*words[4].node->getChildren()[0], kBlue));   // "blue "
    EXPECT_TRUE(hasColour(*words[0].node->getChildren()[0], kBlack));  // "Say "
    // Shows that the search can also fail: black text on white blends to greys with equal
    // channels, which can't come within 12 of a green whose channels are 210 and 116.
    EXPECT_FALSE(hasColour(*words[0].node->getChildren()[0], kGreen));
}

}  // namespace
