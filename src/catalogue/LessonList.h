#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "catalogue/InfoView.h"
#include "catalogue/ZintraLesson.h"
#include "engine/render/LayerColor.h"
#include "engine/text/Label.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Widget.h"
#include "ui/ZintraButton.h"

// The screen of one theme of the current course (SceneType 9): the theme's picture, a header
// with the count of finished entries, a segmented bar and the button to take the theme's exam
// early, then one card per lesson, test and exam in server order. A card opens the lesson's
// details popup; a card of a lesson with a live teacher opens the mascot's offer instead.
//
// Everything is read when the screen is built, from the course the API client holds and the
// progress store; the screen is rebuilt to show later changes. Back returns to the theme list.
// Owned by the node tree; main thread.
class LessonList : public TeacherBaseScene {
public:
    static engine::RefPtr<LessonList> create(SceneType type) {
        return createScene<LessonList>(type);
    }

    void initUI() override;
    // The picture and the cards under a header `headerHeight` high, the header's texts and
    // bar, and the opening position at the current lesson.
    void initScroll(const CourseBlock& theme, float headerHeight);
    // The handler of every card and of the early-exam button; acts when a touch ends.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType type);
    void back() override;
    // Every frame: only the cards inside the view are drawn, so that the ones scrolled out of
    // it cost nothing (their texts are not even rendered until they come in).
    void update(float dt) override;

    engine::ScrollView* getScrollView() const { return scroll_.get(); }
    // Null when the theme's exam is finished or the previous theme is not completed.
    ZintraButton* getSkipButton() const { return skipButton_.get(); }
    engine::Label* getHeaderLabel() const { return headerLabel_.get(); }
    engine::LayerColor* getHeader() const { return header_.get(); }

private:
    friend class TeacherBaseScene;
    LessonList() = default;

    void showCardsInView();
    void openLessonInfo(int lessonId);
    // The mascot's offer of the lesson with a live teacher: sign up, or skip it.
    void offerTalkLesson(int lessonId);

    engine::RefPtr<engine::ScrollView> scroll_;
    engine::RefPtr<ZintraButton> skipButton_;
    engine::RefPtr<engine::Label> headerLabel_;
    engine::RefPtr<engine::LayerColor> header_;
    std::vector<engine::RefPtr<ZintraLesson>> cards_;
    // The inner container's y the cards' visibility was set for.
    std::optional<float> cardsShownAt_;
    std::string courseKey_;
    int theme_ = 0;
    // The details popup opened last, so that a second tap while it opens opens no other.
    engine::WeakPtr<InfoView> infoView_;
};
