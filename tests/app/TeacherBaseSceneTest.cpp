/*
 * Checks what the base class of the screens gives each of them: the title bar with its buttons,
 * the default back rule, the bar of a bottom sheet and the loader. Most tests put a ProbeScene in
 * place through `show`, call the base class's methods on it, and read the result from the node
 * tree, from the probe's counters or from the calls the scripted host recorded. LeavingScene
 * covers the one case a probe cannot, a screen that is replaced while its own back method is still
 * running.
 */
#include <gtest/gtest.h>

#include "ShellTestEnvironment.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/MainThread.h"
#include "engine/text/Label.h"
#include "engine/widgets/Layout.h"

namespace {

// A screen whose back leaves it for another screen, as most screens' backs do, then looks at
// itself again.
class LeavingScene : public TeacherBaseScene {
public:
    static engine::RefPtr<LeavingScene> create(SceneType type) {
        return createScene<LeavingScene>(type);
    }
    void back() override {
        // A weak pointer does not keep the screen alive, so it tells whether somebody else still
        // holds it after `replaceScene` has put another screen in its place.
        const engine::WeakPtr<LeavingScene> self(this);
        SceneManager::replaceScene(SceneType::CategoryList);
        aliveAfterLeaving = !self.expired();
    }

    // Static because the screen is already freed when the test reads the answer.
    static inline bool aliveAfterLeaving = false;

private:
    // `createScene` of the base class constructs the object, and the constructor is private.
    friend class TeacherBaseScene;
    LeavingScene() = default;
};

class TeacherBaseSceneTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        buildBaseScene();
    }

    // Registers before switching, as SetUp has unregistered the app's screens. The static cast
    // holds because no creator is passed, which makes ProbeScene the maker for `type`.
    ProbeScene* show(SceneType type) {
        registerProbeScene(type);
        SceneManager::replaceScene(type);
        return static_cast<ProbeScene*>(SceneManager::getCurrScene());
    }
};

// Draws three titles of growing length on the same screen. The short one must keep one line at the
// full size, 65 * 1.35 = 87.75; the long ones must wrap to two lines or more and use a smaller
// font, while the label stays within the bar's height and the free width.
TEST_F(TeacherBaseSceneTest, TitleFitsBetweenTheButtonsAndInsideTheBar) {
    const float side = SceneManager::getTopPanelHeight();
    // A square as wide as the bar is high is kept free at both ends for the buttons. Both are
    // subtracted even though this bar has only a back button, because the title is centred on the
    // whole bar.
    const float freeWidth = ScreenConfig::getScreenSize().width - 2 * side;
    struct Case {
        const char* title;
        bool wraps;
    };
    const Case cases[] = {
        {"Курсы", false},
        {"Очень длинное название темы, которое не помещается в одну строку заголовка", true},
        {"Необыкновенно длинное название урока про настоящее продолженное время и его "
         "употребление в вопросах, отрицаниях и кратких ответах собеседника",
         true},
    };
    auto* scene = show(SceneType::CategoryList);
    for (const Case& c : cases) {
        // Names the failing title in the output, since all cases share the same checks.
        SCOPED_TRACE(c.title);
        scene->initTopPanelWithBack({5, 170, 239}, c.title, {255, 255, 255});
        auto* bar = scene->getTitleBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getContentSize(), engine::Size(scene->getContentSize().width, side));
        EXPECT_EQ(bar->getPosition(), engine::Vec2(0, scene->getContentSize().height));
        auto* label = static_cast<engine::Label*>(bar->getChildByName("title"));
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->getContentSize().width, freeWidth);
        EXPECT_LE(label->getContentSize().height, side);
        EXPECT_EQ(label->getPosition(), engine::Vec2(bar->getContentSize().width / 2, side / 2));
        if (c.wraps) {
            EXPECT_GE(label->getStringNumLines(), 2);
            EXPECT_LT(label->getSystemFontSize(), 65 * 1.35f);
        } else {
            EXPECT_EQ(label->getStringNumLines(), 1);
            EXPECT_FLOAT_EQ(label->getSystemFontSize(), 65 * 1.35f);
        }
    }
    // Each call replaced the bar: one bar only.
    int bars = 0;
    // The bar is counted by its address; the check on the number of children then shows that no
    // earlier bar was left behind under the screen.
    for (const auto& child : scene->getChildren()) {
        bars += child.get() == scene->getTitleBar() ? 1 : 0;
    }
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

// A tap on the bar's back button runs `LeavingScene::back`, which replaces the very screen whose
// method is running. The screen must survive until that method returns, and must not be held any
// longer than that.
TEST_F(TeacherBaseSceneTest, BackThatReplacesTheScreenFinishesOnALiveScreen) {
    registerProbeScene(SceneType::CategoryList);
    registerProbeScene(SceneType::LessonList, [](SceneType t) -> engine::RefPtr<TeacherBaseScene> {
        return LeavingScene::create(t);
    });
    SceneManager::replaceScene(SceneType::LessonList);
    auto* leaving = static_cast<LeavingScene*>(SceneManager::getCurrScene());
    leaving->initTopPanelWithBack({5, 170, 239}, "Уроки", {255, 255, 255});
    // Weak on purpose: a strong reference here would keep the screen alive and hide both a release
    // that comes too early and one that never comes.
    const engine::WeakPtr<LeavingScene> watched(leaving);
    // The flag is static and could still be true from an earlier run in the same process.
    LeavingScene::aliveAfterLeaving = false;

    engine().tap(centreOf(*leaving->getTitleBar()->getChildByName("back")));
    EXPECT_TRUE(LeavingScene::aliveAfterLeaving);
    EXPECT_TRUE(watched.expired()) << "freed once its back has returned";
    EXPECT_EQ(SceneManager::getCurrScene()->getSceneType(), SceneType::CategoryList);
}

TEST_F(TeacherBaseSceneTest, BarButtonsCallBackAndFeedback) {
    auto* scene = show(SceneType::LessonList);
    int feedbacks = 0;
    scene->initTopPanelWithFeedbackAndBack({255, 255, 255}, "Уроки", {50, 50, 50},
                                           [&] { ++feedbacks; });
    auto* bar = scene->getTitleBar();
    auto* back = bar->getChildByName("back");
    auto* feedback = bar->getChildByName("feedback");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(feedback, nullptr);
    // The buttons sit flush with the edges of the screen, feedback on the right and back on the
    // left.
    EXPECT_FLOAT_EQ(feedback->getWorldBoundingBox().getMaxX(), ScreenConfig::getScreenSize().width);
    EXPECT_FLOAT_EQ(back->getWorldBoundingBox().getMinX(), 0);
    // The panel above the bar takes the bar's colour as well.
    EXPECT_EQ(SceneManager::getTopPanel()->getColor(), engine::Color3B(255, 255, 255));

    engine().tap(centreOf(*back));
    engine().tap(centreOf(*feedback));
    // One tap on each button gives one call each, so neither button answers for the other.
    EXPECT_EQ(scene->backCount, 1);
    EXPECT_EQ(feedbacks, 1);
    // The lesson list's own back is its screen's business: the base does nothing.
    EXPECT_TRUE(scripted.callsNamed("showHomescreen").empty());
}

// For every listed type the back key is pressed on a fresh probe, whose `back` passes on to the
// base class. Only the types marked `home` may ask the host for the home screen, and they must ask
// exactly once.
TEST_F(TeacherBaseSceneTest, DefaultBackSendsOnlyTopScreensHome) {
    struct Case {
        SceneType type;
        bool home;
    };
    const Case cases[] = {
        {SceneType::MainIntroView, true},    {SceneType::CourseQuickSelect, true},
        {SceneType::MainLoginScene, true},   {SceneType::CourseListScene, true},
        {SceneType::ProfileScene, true},     {SceneType::LessonList, false},
        {SceneType::CategoryList, false},    {SceneType::LessonVideoScene, false},
        {SceneType::LoginEmailScene, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The host keeps its calls from case to case, so without this the count would include
        // those of the types before.
        scripted.clearCalls();
        show(c.type);
        engine().pressBack();
        // Runs what is still queued for the main thread before counting, so that a call arriving
        // through the queue is seen, whether it is wanted or not.
        engine::runPendingMainThreadTasks();
        EXPECT_EQ(scripted.callsNamed("showHomescreen").size(), c.home ? 1u : 0u);
    }
}

TEST_F(TeacherBaseSceneTest, BottomSheetBarClosesOnceAndLoaderComesAndGoes) {
    auto* scene = show(SceneType::FeedbackView);
    int closes = 0;
    auto bar = TeacherBaseScene::createBottomSceneTopPanel({5, 170, 239}, "Обратная связь",
                                                           [&] { ++closes; });
    // The caller places this bar itself. Here its position is its lower edge, hence the bar's
    // height is taken off; the title bar of a screen is placed at the full height instead.
    bar->setPosition(0, scene->getContentSize().height - bar->getContentSize().height);
    scene->addChild(bar);
    EXPECT_EQ(bar->getContentSize(),
              engine::Size(ScreenConfig::getScreenSize().width, SceneManager::getTopPanelHeight()));
    auto* close = static_cast<engine::Layout*>(bar->getChildByName("close"));
    ASSERT_NE(close, nullptr);
    // The bar's colour does not tint its white title.
    EXPECT_EQ(bar->getChildByName("title")->getDisplayedColor(), engine::Color3B::white());
    engine().tap(centreOf(*close));
    // The second tap comes a frame later, so the single close is due to the button's disabled
    // touch and not to two taps falling into one frame.
    engine().advanceFrames(1);
    engine().tap(centreOf(*close));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(close->isTouchEnabled());

    scene->removeLoader();  // none shown: nothing happens
    scene->showLoader();
    scene->showLoader();
    // Two calls of `showLoader` must leave a single node named "loader", so that one
    // `removeLoader` is enough to clear it.
    int loaders = 0;
    for (const auto& child : scene->getChildren()) {
        loaders += child->getName() == "loader" ? 1 : 0;
    }
    EXPECT_EQ(loaders, 1);
    auto* loader = scene->getChildByName("loader");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->getPosition(),
              engine::Vec2(scene->getContentSize().width / 2, scene->getContentSize().height / 2));
    scene->removeLoader();
    EXPECT_EQ(scene->getChildByName("loader"), nullptr);
}

}  // namespace
