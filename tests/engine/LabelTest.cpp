/*
 * Checks how Label measures, wraps and draws text, and how font names resolve to files.
 * Measurements are compared with ranges or with other labels, not exact font metrics. The drawing
 * tests render a scene to a 400 by 400 surface and count strongly red pixels, while the size of
 * LabelTextureCache tells how many text pictures were made. That cache is shared, so those tests
 * clear it before drawing.
 */
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/Label.h"
#include "engine/text/LabelTextureCache.h"
#include "support/EngineHarness.h"

namespace {

using engine::Label;

TEST(LabelTest, CyrillicTextHasARealSize) {
    testing_support::EngineHarness engine;
    auto latin = Label::createWithSystemFont("Lessons", "SegoeUI", 40);
    auto cyrillic = Label::createWithSystemFont("Занятия", "SegoeUI", 40);
    auto longer = Label::createWithSystemFont("Занятия Занятия", "SegoeUI", 40);
    auto bold = Label::createWithSystemFont("Занятия", "SegoeUI-Bold", 40);
    const float w = cyrillic->getContentSize().width;
    EXPECT_GT(w, 100);
    EXPECT_LT(w, 220);
    EXPECT_GT(cyrillic->getContentSize().height, 40);
    EXPECT_LT(cyrillic->getContentSize().height, 70);
    // More than twice the width, because the space between the two words adds its own.
    EXPECT_GT(longer->getContentSize().width, 2 * w);
    EXPECT_GT(bold->getContentSize().width, w);
    EXPECT_GT(latin->getContentSize().width, 100);
    EXPECT_EQ(cyrillic->getStringNumLines(), 1);
}

TEST(LabelTest, WrapsAtTheWidthAndKeepsTheDimensions) {
    testing_support::EngineHarness engine;
    const std::string text = "Привет мир, это длинная строка текста для проверки переноса";
    // The width is fixed at 300 and a height of 0 leaves the height to the text.
    auto label = Label::createWithSystemFont(text, "SegoeUI", 30, {300, 0});
    EXPECT_EQ(label->getContentSize().width, 300);
    EXPECT_GE(label->getStringNumLines(), 3);
    const float oneLine =
        Label::createWithSystemFont("Привет", "SegoeUI", 30)->getContentSize().height;
    // With three lines or more the height must pass 2.5 times that of one line, which leaves some
    // room for line spacing.
    EXPECT_GT(label->getContentSize().height, 2.5f * oneLine);

    label->setDimensions(300, 500);
    EXPECT_EQ(label->getContentSize(), engine::Size(300, 500));
    // A width of 0 turns wrapping off, so the same long text falls back to a single line.
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getStringNumLines(), 1);

    auto word = Label::createWithSystemFont("Переподготовка", "SegoeUI", 30, {60, 0});
    EXPECT_GE(word->getStringNumLines(), 3);  // a word wider than the line breaks between letters

    auto lines = Label::createWithSystemFont("а\nб\nв", "SegoeUI", 30);
    lines->setLineHeight(50);
    EXPECT_EQ(lines->getStringNumLines(), 3);
    // Three lines have two steps of 50 between them, which makes 100, and the last line adds about
    // its own height.
    EXPECT_NEAR(lines->getContentSize().height, 100 + 42, 6);
}

TEST(LabelTest, FontNamesMapToOpenSans) {
    auto& fonts = engine::FontLibrary::getInstance();
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {{"SegoeUI", "OpenSans-Regular.ttf"},
                          {"SegoeUI-Bold", "OpenSans-Bold.ttf"},
                          {"fonts/font1.ttf", "OpenSans-Regular.ttf"},
                          {"fonts/font1i.ttf", "OpenSans-Italic.ttf"},
                          {"fonts/font2b.ttf", "OpenSans-Bold.ttf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fonts.resolve(c.name);
        // Keeps what follows the last slash. Without a slash, rfind returns npos and adding 1
        // wraps to 0, which keeps the whole string.
        EXPECT_EQ(path.substr(path.rfind('/') + 1), c.file);
    }
}

TEST(LabelTest, DrawnTextIsCachedAndColoured) {
    testing_support::EngineHarness engine(engine::DeviceProfile{400, 400, 160});
    // The design width equals the surface width, so one scene unit is one pixel and positions can
    // be used as pixel coordinates.
    engine.director().setDesignWidth(400);
    engine::LabelTextureCache::getInstance().clear();
    auto label = Label::createWithSystemFont("ЖЖЖЖ", "SegoeUI-Bold", 60);
    label->setTextColor({255, 0, 0, 255});
    label->setPosition(200, 200);
    engine.scene().addChild(label);
    auto twin = Label::createWithSystemFont("ЖЖЖЖ", "SegoeUI-Bold", 60);
    twin->setTextColor({255, 0, 0, 255});
    // Hidden for the first frame, so the twin asks for its picture only after the first label's is
    // in the cache.
    twin->setVisible(false);
    engine.scene().addChild(twin);
    auto renderer = engine::Renderer::create(400, 400, 1);
    renderer->renderScene(engine.scene(), {0, 0, 0, 255});
    twin->setVisible(true);
    twin->setPosition(200, 50);
    renderer->renderScene(engine.scene(), {0, 0, 0, 255});
    // Text, font, size and colour are equal, so the second label must reuse the first one's
    // picture.
    EXPECT_EQ(engine::LabelTextureCache::getInstance().size(), 1u);

    const engine::Image image = renderer->readPixels();
    int red = 0;
    for (int x = 0; x < 400; ++x) {
        // Row 200 runs through the first label's centre; the twin is 150 units away and adds
        // nothing to the count.
        const uint8_t* p = image.pixel(x, 200);
        // The thresholds count nearly pure red and leave out the dim edge pixels blended with the
        // black background.
        red += p[0] > 200 && p[1] < 50 ? 1 : 0;
    }
    EXPECT_GT(red, 20);  // the letters' strokes cross the middle row
}

TEST(LabelTest, TextOutsideTheSurfaceGetsItsPictureWhenItComesIntoView) {
    testing_support::EngineHarness engine(engine::DeviceProfile{400, 400, 160});
    engine.director().setDesignWidth(400);
    engine::LabelTextureCache::getInstance().clear();
    auto label = Label::createWithSystemFont("Страница", "SegoeUI", 40);
    label->setTextColor({255, 0, 0, 255});
    label->setPosition(1000, 200);  // a later page of a pager
    engine.scene().addChild(label);
    auto renderer = engine::Renderer::create(400, 400, 1);
    renderer->renderScene(engine.scene(), {0, 0, 0, 255});
    // The label was in the scene and visible but wholly off the surface, so no picture may have
    // been made for it.
    EXPECT_EQ(engine::LabelTextureCache::getInstance().size(), 0u);

    // Its centre off the right edge, its first letters on the surface: drawn.
    label->setPosition(400 + label->getContentSize().width / 4, 200);
    renderer->renderScene(engine.scene(), {0, 0, 0, 255});
    EXPECT_EQ(engine::LabelTextureCache::getInstance().size(), 1u);
    const engine::Image image = renderer->readPixels();
    int red = 0;
    // The centre lies a quarter of the width past the edge, so about a quarter of the text shows:
    // a 200 wide label would span 350 to 550 and leave 50 columns visible. Only the strip near the
    // edge is searched.
    for (int x = 300; x < 400; ++x) {
        for (int y = 180; y < 220; ++y) {
            const uint8_t* p = image.pixel(x, y);
            red += p[0] > 200 && p[1] < 50 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);
}

}  // namespace
