/*
 * Checks the screen that lists a course's themes: what its cards show, what a touch does, where
 * the list opens, and what appears when the course cannot be loaded. The fixture puts the themes
 * into the API client, while LessonHelper holds the locally finished lessons, the current course
 * and the current theme. The screen draws on both when it is opened, so a test sets up its data
 * first and calls openThemes() afterwards. SetUp holds the course list but no themes; each test
 * that needs themes holds its own, and the last test goes without on purpose.
 */
#include <gtest/gtest.h>

#include "CourseCatalogueFixture.h"
#include "catalogue/CategoryList.h"
#include "catalogue/ZintraCategory.h"
#include "progress/LessonHelper.h"
#include "support/Wait.h"
#include "ui/Ovalprogress.h"

namespace {

class CategoryListTest : public CourseCatalogueFixture {
protected:
    void SetUp() override {
        CourseCatalogueFixture::SetUp();
        registerProbeScene(SceneType::LessonList);
        holdCourses({{.key = "class1", .name = "Английский для начинающих"}});
        // The same key is passed to holdThemes() in the tests, so the screen opens on the themes
        // held there.
        LessonHelper::setCurrentCourseKEY("class1");
    }
    CategoryList* openThemes() { return open<CategoryList>(SceneType::CategoryList); }
    // Themes numbered from 0 with `count` entries each.
    static std::vector<Theme> themes(int count, int entries) {
        std::vector<Theme> out;
        for (int t = 0; t < count; ++t) {
            Theme theme{.n = t, .title = "Тема " + std::to_string(t + 1)};
            for (int i = 0; i < entries; ++i) {
                // Ids stay distinct across themes for up to 100 entries each: theme 0 gets 100,
                // 101, ... and theme 1 gets 200, 201, ...
                theme.lessons.push_back(100 * (t + 1) + i);
            }
            out.push_back(theme);
        }
        return out;
    }
    // The share shown by a card's donut, or "" when the card shows the plain icon.
    static std::string shownShare(const ZintraCategory& card) {
        // The cast also gives null when there is no child of that name, so a missing donut and a
        // child of another type both end as "".
        auto* oval = dynamic_cast<Ovalprogress*>(card.getChildByName("share"));
        return oval ? oval->getLabel()->getString() : "";
    }
};

TEST_F(CategoryListTest, CardsShowCountsBadgesAndTheFinishedShare) {
    holdThemes("class1",
               {{.n = 0, .title = "Знакомство", .lessons = {1, 2, 3, 4}, .completedOnServer = {3}},
                {.n = 1, .title = "Глагол to be", .lessons = {5, 6, 7, 8}},
                {.n = 2, .title = "Семья", .lessons = {9, 10, 11, 12}},
                {.n = 3, .title = "Пустая тема"}});
    // Lessons finished on this device add to those finished on the server. The first theme has 1
    // and 2 from here and 3 from the server, 3 of 4, so 75 %. The second has all four from here
    // and loses its donut. The third has none and shows 0 %. The fourth has no lessons to take a
    // share of and shows no donut either.
    for (int id : {1, 2, 5, 6, 7, 8}) {
        LessonHelper::setFinishedLessonID("class1", id);
    }
    CategoryList* list = openThemes();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(findText(*list, "Английский для начинающих"), nullptr);  // the top panel
    struct Want {
        const char* title;
        const char* caption;
        const char* share;
    };
    const Want wants[] = {
        {"Знакомство", "Уроков: 4", "75 %"},
        {"Глагол to be", "Уроков: 4", ""},
        {"Семья", "Уроков: 4", "0 %"},
        {"Пустая тема", "Уроков: 0", ""},
    };
    ASSERT_EQ(list->getCards().size(), 4u);
    // y grows upwards, so the first card's top edge must meet the full height of the container.
    // From then on each card's top has to equal the bottom of the one before.
    float previousBottom = list->getScrollView()->getInnerContainerSize().height;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ZintraCategory& card = *list->getCards()[i];
        EXPECT_EQ(textsNamed(card, "title"), std::vector<std::string>{wants[i].title});
        EXPECT_EQ(textsNamed(card, "caption"), std::vector<std::string>{wants[i].caption});
        EXPECT_EQ(textsNamed(card, "number"), std::vector<std::string>{std::to_string(i + 1)});
        EXPECT_EQ(shownShare(card), wants[i].share);
        EXPECT_NE(card.getChildByName("theme_icon"), nullptr);
        EXPECT_NE(card.getChildByName("theme_picture"), nullptr);
        // One under the other from the top, no gaps; earlier cards drawn above later ones.
        const engine::Rect box = card.getBoundingBox();
        EXPECT_FLOAT_EQ(box.getMaxY(), previousBottom);
        previousBottom = box.getMinY();
        if (i > 0) {
            EXPECT_GT(list->getCards()[i - 1]->getLocalZOrder(), card.getLocalZOrder());
        }
    }
}

TEST_F(CategoryListTest, TouchFlashesTheCardAndStoresItsPositionAsTheTheme) {
    // Server numbers that are not positions: the tapped card's position is what is stored.
    holdThemes("class1", {{.n = 5, .title = "Пятая", .lessons = {1}},
                          {.n = 7, .title = "Седьмая", .lessons = {2}},
                          {.n = 9, .title = "Девятая", .lessons = {3}}});
    CategoryList* list = openThemes();
    ASSERT_NE(list, nullptr);
    ZintraCategory* second = list->getCards().at(1).get();
    // The tag carries the server number 7, while the value stored after the tap is the index 1.
    // Code that mixes up the two fails here.
    EXPECT_EQ(second->getTag(), 7);
    EXPECT_NE(second->getChildByName("theme_picture"), nullptr);  // the fallback picture

    const engine::Vec2 point = centreOf(*findText(*second, "Седьмая"));
    engine().touchDown(point);
    engine().advanceFrames(1);
    // The finger stays down through these checks: the overlay starts at 20 and is still fading
    // after 0.75 s, and the screen has not changed, because the theme opens on release and not on
    // press.
    EXPECT_EQ(second->getOverlay()->getOpacity(), 20);
    engine().advanceSeconds(0.75);
    EXPECT_LT(second->getOverlay()->getOpacity(), 20);
    EXPECT_GT(second->getOverlay()->getOpacity(), 0);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CategoryList);
    // Releasing the touch replaces the screen and destroys its cards. `second` must not be used
    // after that, so the weak pointer is asked instead.
    engine::WeakPtr<ZintraCategory> card(second);
    engine().touchUp(point);
    engine().advanceFrames(1);
    EXPECT_EQ(LessonHelper::getCurrentCategoryN("class1"), 1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LessonList);
    EXPECT_TRUE(card.expired());
}

TEST_F(CategoryListTest, OpensAtTheCurrentThemeNeverPastTheEnd) {
    holdThemes("class1", themes(10, 2));
    struct Case {
        int current;
        const char* where;  // "top", "card" (its top at the view's top) or "end"
    };
    // With ten themes, card 3 can be brought to the top of the view. Card 9 has too little below
    // it, so the list stops at its end. No theme has position 42, so the list stays at the top.
    const Case cases[] = {{0, "top"}, {3, "card"}, {9, "end"}, {42, "top"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        LessonHelper::setCurrentCategoryN("class1", c.current);
        CategoryList* list = openThemes();
        ASSERT_NE(list, nullptr);
        engine::ScrollView* view = list->getScrollView();
        const float visible = view->getContentSize().height;
        const float content = view->getInnerContainerSize().height;
        // If all cards fitted into the view, top and end would be the same place and the cases
        // would prove nothing.
        ASSERT_GT(content, visible);
        // The container's offset runs from visible - content at the top to 0 at the end. A content
        // of 3000 in a view of 1000 gives -2000 at the top.
        const float y = view->getInnerContainerPosition().y;
        if (std::string(c.where) == "top") {
            EXPECT_FLOAT_EQ(y, visible - content);
        } else if (std::string(c.where) == "end") {
            EXPECT_FLOAT_EQ(y, 0);
        } else {
            const engine::Node& card = *list->getCards().at(static_cast<size_t>(c.current));
            // The card's top edge in the container plus the container's offset is its height
            // within the view, which equals `visible` when the card touches the upper edge.
            EXPECT_NEAR(card.getBoundingBox().getMaxY() + y, visible, 0.01);
        }
    }
}

TEST_F(CategoryListTest, BackReturnsToTheCourseList) {
    holdThemes("class1", themes(2, 1));
    CategoryList* list = openThemes();
    ASSERT_NE(list, nullptr);
    engine::Node* back = list->getTitleBar()->getChildByName("back");
    ASSERT_NE(back, nullptr);
    engine().tap(centreOf(*back));
    engine().advanceFrames(1);
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::CourseListScene);
}

// A course the API client does not hold (no cache, no server; an empty course is never held):
// the loader while it is asked for, then the no-network block.
TEST_F(CategoryListTest, CourseThatCannotBeLoadedOffersARetry) {
    buildBaseScene();
    // Called directly instead of through open(), which would run a frame and could let the failed
    // reply in before the loader is checked.
    SceneManager::replaceScene(SceneType::CategoryList);
    // Replies arrive between frames: none has come yet.
    CategoryList* list = current<CategoryList>();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->getChildByName("loader"), nullptr);
    // The condition runs a frame itself on each try, since the reply is handled only as frames
    // pass.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] {
        engine().advanceFrames(1);
        return list->getChildByName("disconnect") != nullptr;
    }));
    EXPECT_EQ(list->getChildByName("loader"), nullptr);
}

}  // namespace
