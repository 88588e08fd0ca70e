#pragma once

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Widget.h"

// The first choice of a level: under the heading "Выберите ваш уровень знаний, мы подберем вам
// подходящий курс" a vertical list of level cards, one per course of the cached course list
// that is not flagged `not_show_on_start` (every course when all are flagged). Touching a card
// makes its course the current one and opens the course list. Full-screen (no panels). Without any
// course it shows the no-network block; its retry refreshes the course data and rebuilds. Main
// thread; owned by the node tree.
class CourseQuickSelect : public TeacherBaseScene {
public:
    static engine::RefPtr<CourseQuickSelect> create(SceneType type);

    void initUI() override;
    // A level card for `course` (named by its key), not yet placed or added; null when its
    // pictures cannot be loaded.
    engine::RefPtr<engine::Button> addCourse(const CoursePreviewInfo& course);
    // A card, on touch end.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType);

    engine::ScrollView* getScrollView() const { return scrollView.get(); }

private:
    friend class TeacherBaseScene;
    CourseQuickSelect() = default;

    engine::RefPtr<engine::ScrollView> scrollView;
};
