#pragma once

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "engine/render/LayerColor.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Widget.h"

// The course details sheet: slides up from the bottom over the course list with a
// "Подробнее" bar, the course's picture, title and counts, its full description in a scroll
// view, and "Начать заниматься" (the course's themes). Closed by the bar's cross, the button
// or the back key; it slides down and removes itself. It swallows every touch over its area.
//
// Made by the course card: create(SceneType::ReadMoreView), initCourseInfo(course), then
// SceneManager::showSceneFromBottom(sheet, 1); never by SceneManager::initLayer.
// Main thread; owned by the node tree.
class ReadMoreView : public TeacherBaseScene {
public:
    static constexpr float kSlideSeconds = 0.75f;

    static engine::RefPtr<ReadMoreView> create(SceneType type);

    void initUI() override;
    void initCourseInfo(const CoursePreviewInfo& course);
    // Slides the sheet away and removes it; later calls do nothing.
    void close();
    // "Начать заниматься": on touch end, closes the sheet and opens the themes.
    void openCategoryList(engine::Ref* sender, engine::Widget::TouchEventType eventType);

    engine::LayerColor* getWhiteLayer() const { return whiteLayer.get(); }
    engine::ScrollView* getScrollView() const { return scrollView.get(); }
    bool isClosing() const { return closing; }

private:
    friend class TeacherBaseScene;
    ReadMoreView() = default;

    engine::RefPtr<engine::LayerColor> whiteLayer;
    engine::RefPtr<engine::Layout> touchGuard;
    engine::RefPtr<engine::ScrollView> scrollView;
    bool closing = false;
};
