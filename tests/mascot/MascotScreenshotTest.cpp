/*
 * Renders the mascot in its variants and states, and three of its popups, and runs coarse pixel
 * checks on the frames it saves. The fixture starts rendering and puts up a lesson probe scene
 * with a top panel, over which each test shows its subject. A test then lets animation time pass,
 * shoots one frame and measures it. The counts prove only that something was drawn in the right
 * place, not that it looks right.
 */
#include <gtest/gtest.h>

#include <string>

#include "MascotTestEnvironment.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/render/LayerColor.h"
#include "engine/text/Label.h"
#include "mascot/Kovo.h"
#include "mascot/KovoAnimationHelper.h"
#include "mascot/PopUpWindowKovo.h"

namespace {

// Headless phone frames of the mascot and its popups, saved in the test's working folder for
// a person to look at, each checked for what must be on it.
class MascotScreenshotTest : public MascotTestEnvironment {
protected:
    void SetUp() override {
        MascotTestEnvironment::SetUp();
        startRendering();
        registerProbeScene(SceneType::LessonTrainingScene);
        SceneManager::replaceScene(SceneType::LessonTrainingScene);
        SceneManager::getCurrScene()->initTopPanel({5, 170, 239}, "Урок 3: Глагол to be",
                                                   {255, 255, 255});
    }

    // The popup's panel has something drawn on it and the head stands above it.
    void expectPanelAndHead(const engine::Image& frame, const PopUpWindowKovo& popup) {
        const engine::Rect panel = popup.getContent()->getWorldBoundingBox();
        // Only exact white is left out of the count, so a blank white panel would stay near zero
        // while text and buttons push it past 1000.
        EXPECT_GT(pixelsOtherThan(frame, panel, {255, 255, 255}), 1000);
        const engine::Node* head = popup.getContent()->getChildByName("head");
        // Returns from this helper alone, which is enough to keep the line below from reading a
        // null head.
        ASSERT_NE(head, nullptr);
        EXPECT_GT(head->getWorldBoundingBox().getMaxY(), panel.getMaxY());
    }
};

TEST_F(MascotScreenshotTest, EveryVariantInEveryState) {
    const engine::Size screen = ScreenConfig::getScreenSize();
    auto background = engine::LayerColor::create({240, 243, 232, 255}, screen.width, screen.height);
    // The order of 100 lifts the plain layer over the scene's lower children, so the pixel check
    // at the end can treat its colour as "nothing drawn".
    engine().scene().addChild(background, 100);
    const struct {
        const char* title;
        void (Kovo::*operation)();
    } states[] = {
        {"idle", &Kovo::idle},
        {"correct", &Kovo::correct},
        {"incorrect", &Kovo::incorrect},
        {"speek", &Kovo::speek},
    };
    // One row per variant and one column per state; the loops below use the literal counts 3 and
    // 4, so a new entry here or in states needs them changed too.
    const KovoAnimationHelper::KovoAnimationType types[] = {
        KovoAnimationHelper::KovoAnimationOrdinary, KovoAnimationHelper::KovoAnimationLastKnowledge,
        KovoAnimationHelper::KovoAnimationTestLesson};
    const float column = screen.width / 4;
    const float rowHeight = 520;
    for (size_t row = 0; row < 3; ++row) {
        const std::string suffix = KovoAnimationHelper::suffixFor(types[row]);
        for (size_t col = 0; col < 4; ++col) {
            auto kovo = Kovo::create(suffix);
            ASSERT_NE(kovo, nullptr);
            ((*kovo).*states[col].operation)();
            const float x = column * (static_cast<float>(col) + 0.5f);
            const float y = screen.height - 300 - rowHeight * static_cast<float>(row);
            // The first row stands at height - 480 and each further row 520 lower, at height -
            // 1000 and height - 1520; the caption sits 220 below its mascot.
            kovo->setPosition(x, y - 180);
            background->addChild(kovo);
            auto caption = engine::Label::createWithSystemFont(
                "kovo" + suffix + " " + states[col].title, "SegoeUI", 40);
            caption->setTextColor({50, 50, 50, 255});
            caption->setPosition(x, y - 400);
            background->addChild(caption);
        }
    }
    engine().advanceSeconds(0.4);  // into each animation
    const engine::Image frame = shoot("mascot_states.png");
    for (size_t row = 0; row < 3; ++row) {
        for (size_t col = 0; col < 4; ++col) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
            const float x = column * (static_cast<float>(col) + 0.5f);
            // Repeats the placing sum from the first loop, so the 200 by 200 square is centred on
            // the mascot's position. Change both together.
            const float y = screen.height - 300 - rowHeight * static_cast<float>(row) - 180;
            EXPECT_GT(pixelsOtherThan(frame, {x - 100, y - 100, 200, 200}, {240, 243, 232}), 2000);
        }
    }
}

TEST_F(MascotScreenshotTest, RatingRequest) {
    auto popup = PopUpWindowKovo::showRateUsPopup();
    // The slide has to be over before the shot, because the helper reads the popup's boxes
    // afterwards and compares them with the pixels of this frame.
    engine().advanceSeconds(0.6);
    expectPanelAndHead(shoot("mascot_popup_rating.png"), *popup);
}

TEST_F(MascotScreenshotTest, TeacherLessonOffer) {
    auto popup = PopUpWindowKovo::showTalkLessonPopup([] {}, [] {});
    engine().advanceSeconds(0.6);
    expectPanelAndHead(shoot("mascot_popup_teacher.png"), *popup);
}

TEST_F(MascotScreenshotTest, ContinueTest) {
    auto popup = PopUpWindowKovo::showContinue("Продолжить тест?", [] {});
    engine().advanceSeconds(0.6);
    expectPanelAndHead(shoot("mascot_popup_continue.png"), *popup);
}

}  // namespace
