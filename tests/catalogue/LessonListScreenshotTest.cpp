/*
 * Sets up lesson progress, opens a theme or a details popup and turns the next frame into a PNG,
 * once with a phone profile and once with a tablet one. Progress goes in through LessonHelper
 * before openTheme(), then shoot() lends the renderer to the director for one frame and returns
 * the pixels. Two tests compare pixels through atWorld(); the other images are only checked for
 * having been saved. restart() reaches the SetUp() and TearDown() overrides here, so it replaces
 * the renderer as well.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LessonListFixture.h"
#include "app/SceneManager.h"
#include "catalogue/InfoView.h"
#include "catalogue/LessonList.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "engine/widgets/ScrollView.h"
#include "mascot/PopUpWindowKovo.h"
#include "progress/LessonHelper.h"
#include "support/Wait.h"

namespace {

// Headless frames of the lesson list and its details popup on a phone and a tablet, saved in
// the test's working folder for a person to look at; a few pixels are checked.
class LessonListScreenshotTest : public LessonListFixture,
                                 public ::testing::WithParamInterface<bool> {
protected:
    engine::DeviceProfile device() const override {
        return GetParam() ? engine::DeviceProfile::tablet() : engine::DeviceProfile::phone();
    }
    void SetUp() override {
        LessonListFixture::SetUp();
        const engine::DeviceProfile profile = device();
        // Comes after the base SetUp(), because the design scale is read from the running engine's
        // director.
        renderer = engine::Renderer::create(profile.widthPixels, profile.heightPixels,
                                            engine().director().getDesignScale());
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        LessonListFixture::TearDown();
        renderer.reset();
    }

    // Only the frame of the shot is drawn: the frames before it need no pixels.
    engine::Image shoot(const std::string& name) {
        engine().director().setFrameRenderer([this](engine::Scene& scene) {
            renderer->renderScene(scene, {255, 255, 255, 255});
        });
        engine().advanceFrames(1);
        // The callback holds `this`, so it is taken off as soon as its frame is drawn; the pixels
        // stay in the renderer for the read below.
        engine().director().setFrameRenderer(nullptr);
        engine::Image frame = renderer->readPixels();
        const std::string file = "catalogue_" + name + (GetParam() ? "_tablet" : "_phone") + ".png";
        EXPECT_TRUE(engine::ImageCodec::save(frame, file, engine::ImageFormat::Png, false));
        return frame;
    }
    engine::Color3B atWorld(const engine::Image& image, const engine::Vec2& point) const {
        // World points count up from the bottom in design units, image rows count down from the
        // top in pixels. With a scale of 0.5 and an image height of 1000, (20, 20) reads column 10
        // and row 1000 - 1 - 10 = 989. The point must lie inside the frame.
        const float scale = renderer->getDesignScale();
        const uint8_t* p = image.pixel(static_cast<int>(point.x * scale),
                                       image.height - 1 - static_cast<int>(point.y * scale));
        return {p[0], p[1], p[2]};
    }

    // Builds the popup directly, without a touch on a card, so a locked lesson can be shown too. A
    // cached document has to be written before this call.
    void showInfo(int lessonId) {
        auto popup = InfoView::create();
        popup->initLessonContent(lessonId);
        SceneManager::showPopup(popup);
        engine().advanceSeconds(0.6);
    }

    std::unique_ptr<engine::Renderer> renderer;
};

TEST_P(LessonListScreenshotTest, ListWithEveryCardState) {
    LessonHelper::setFinishedLessonID(kCourse, 1);
    LessonHelper::setCompleteRank(1, 0.95f);
    LessonHelper::setCurrentLessonID(kCourse, 2);
    LessonHelper::setKnowledgeIndex(kCourse, 2, 1);
    openTheme(0);
    const engine::Image first = shoot("lesson_list_theme1");
    // The locked talk card's text is grey, the finished card's badge blue.
    EXPECT_EQ(atWorld(first, {20, 20}), engine::Color3B(255, 255, 255));

    // Finishing lesson 2 opens the talk lesson after it; the theme is opened again to show that.
    LessonHelper::setFinishedLessonID(kCourse, 2);
    openTheme(0);
    shoot("lesson_list_talk_open");
    engine().tap(centreOf(*card(3)));
    engine().advanceSeconds(0.6);
    ASSERT_NE(findPopup<PopUpWindowKovo>(), nullptr);
    shoot("lesson_list_talk_offer");
    findPopup<PopUpWindowKovo>()->close();
    engine().advanceSeconds(0.6);

    openTheme(1);
    shoot("lesson_list_theme2_locked");
    // Lesson 5 is the exam of theme 0, and finishing it unlocks theme 1. Card 6 then shows the
    // state that comes from its own blocked mark.
    LessonHelper::setFinishedLessonID(kCourse, 5);
    openTheme(1);
    shoot("lesson_list_theme2_blocked");
    // One entry with no grammar line: no bar segments, the title centred on its card.
    openTheme(2);
    shoot("lesson_list_theme3_single");
}

TEST_P(LessonListScreenshotTest, HeaderBandCoversWhatScrollsUnderIt) {
    openTheme(0);
    auto* list = dynamic_cast<LessonList*>(SceneManager::getCurrScene());
    ASSERT_NE(list, nullptr);
    engine::ScrollView* scroll = list->getScrollView();
    const engine::Node* picture = scroll->getInnerContainer()->getChildByName("theme_picture");
    ASSERT_NE(picture, nullptr);
    // Half the theme picture scrolled up under the band, however long the list.
    const float half = picture->getBoundingBox().size.height / 2;
    // The extra height gives even a short list room to scroll. With a view of 1000, content of
    // 1500 and half = 200, the content grows to 1700 and the container goes to 1000 - 1700 + 200 =
    // -500. A child at 1400 moves to 1600 and appears at 1100 instead of 900, which is 200 higher.
    scroll->setInnerContainerSize(
        {scroll->getContentSize().width, scroll->getInnerContainerSize().height + half});
    for (const auto& child : scroll->getInnerContainer()->getChildren()) {
        child->setPositionY(child->getPositionY() + half);
    }
    scroll->setInnerContainerPosition(
        {0, scroll->getContentSize().height - scroll->getInnerContainerSize().height + half});
    engine().advanceFrames(1);
    const engine::Rect band = list->getHeader()->getWorldBoundingBox();
    // Without this overlap the white pixels checked below would prove nothing about the band.
    ASSERT_LT(band.getMinY(), picture->getWorldBoundingBox().getMaxY());
    const engine::Image frame = shoot("lesson_list_scrolled");
    // Between the band's texts and its button: white, not the picture through it.
    for (const engine::Vec2& point : {engine::Vec2(20, band.getMinY() + 10),
                                      engine::Vec2(band.getMaxX() - 20, band.getMidY())}) {
        SCOPED_TRACE(testing::Message() << point.x << " " << point.y);
        EXPECT_EQ(atWorld(frame, point), engine::Color3B(255, 255, 255));
    }
}

TEST_P(LessonListScreenshotTest, DetailsPopupInEachState) {
    openTheme(0);
    cacheLesson(1, lessonDocument(1, 0));
    showInfo(1);
    shoot("info_start");

    // Each further state begins with a restart, so that progress set for the one before does not
    // carry over.
    restart();
    LessonHelper::setKnowledgeIndex(kCourse, 1, 1);
    openTheme(0);
    cacheLesson(1, lessonDocument(1, 0));
    showInfo(1);
    shoot("info_continue");

    restart();
    LessonHelper::setFinishedLessonID(kCourse, 1);
    openTheme(0);
    cacheLesson(1, lessonDocument(1, 0));
    showInfo(1);
    shoot("info_repeat");

    restart();
    openTheme(0);
    cacheLesson(5, lessonDocument(5, 2));
    showInfo(5);
    shoot("info_exam");

    restart();
    openTheme(0);
    cacheLesson(2, lessonDocument(2, 0));
    showInfo(2);
    shoot("info_locked");

    restart();
    openTheme(0);
    cacheLesson(1, lessonDocument(1, 0, 0));
    showInfo(1);
    shoot("info_unpublished");

    restart();
    openTheme(0);
    // No document is cached for lesson 1 after this restart, so the popup has to ask the server.
    // The port is closed, and the "disconnect" node appears once the request has failed.
    showInfo(1);
    ASSERT_TRUE(testing_support::runMainThreadUntil([] {
        return findPopup<InfoView>()->getContent()->getChildByName("disconnect") != nullptr;
    }));
    engine().advanceSeconds(0.6);
    shoot("info_no_network");
}

TEST_P(LessonListScreenshotTest, DetailsPopupTallerThanTheScreen) {
    openTheme(0);
    std::vector<std::string> words;
    for (int i = 0; i < 80; ++i) {
        words.push_back("word" + std::to_string(i));
    }
    words.push_back("supercalifragilisticexpialidocious-and-even-longer-than-that");
    cacheLesson(1, lessonWithWords(40, words));
    showInfo(1);
    shoot("info_tall");
    auto* details = dynamic_cast<engine::ScrollView*>(
        findPopup<InfoView>()->getContent()->findDescendantByName("details"));
    ASSERT_NE(details, nullptr);
    details->jumpToBottom();
    shoot("info_tall_scrolled");
}

// The parameter is "is a tablet". The names end up as test suffixes, as in
// Devices/LessonListScreenshotTest.ListWithEveryCardState/Phone, so they must differ from each
// other.
INSTANTIATE_TEST_SUITE_P(Devices, LessonListScreenshotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Tablet" : "Phone";
                         });

}  // namespace
