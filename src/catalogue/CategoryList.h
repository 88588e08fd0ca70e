#pragma once

#include <string>
#include <vector>

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "catalogue/ReviewCard.h"
#include "catalogue/ZintraCategory.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Widget.h"

// The themes of the current course: one `ZintraCategory` per theme, in server order (below the
// review card when the learner has reviews, `ReviewCard`), under a
// top panel with the course's title and a back arrow (to the course list). The list opens at
// the current theme. Touching a card stores its position in the list as the current theme
// (the index the progress store and the lesson list read) and opens the lesson list. A course
// the API client does not hold yet is read from its cache or asked of the server, under the
// loader; when that fails, the no-network block offers a retry.
// Main thread; owned by the node tree.
class CategoryList : public TeacherBaseScene {
public:
    static engine::RefPtr<CategoryList> create(SceneType type);

    void initUI() override;
    void initScroll(const CourseInfo& course);
    // A card, on touch end.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType);
    void back() override;

    engine::ScrollView* getScrollView() const { return scrollView.get(); }
    // In list order.
    const std::vector<engine::RefPtr<ZintraCategory>>& getCards() const { return cards; }
    // The review card above the themes; null for a learner who never reviewed anything.
    ReviewCard* getReviewCard() const { return reviewCard.get(); }

private:
    friend class TeacherBaseScene;
    CategoryList() = default;
    // Asks for the current course; when it arrives while the screen waits for it, the screen
    // is built again, otherwise the no-network block is shown.
    void requestCourse();

    engine::RefPtr<engine::ScrollView> scrollView;
    std::string courseKey;
    std::vector<engine::RefPtr<ZintraCategory>> cards;
    engine::RefPtr<ReviewCard> reviewCard;
    bool waitingForCourse = false;
};
