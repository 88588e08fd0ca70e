#pragma once

#include "api/ContentRecords.h"
#include "catalogue/ReadMoreView.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/scene/Node.h"
#include "engine/widgets/Widget.h"
#include "ui/ZintraButton.h"

// One page of the course list: a large white card with the course's start picture, title,
// counts, description and progress, "Подробнее >" (the details sheet) and the main button,
// "Начать заниматься" or "Продолжить занятия" (the course's themes). Both buttons first make
// the course the current one. The node's size is its background's: the card's own
// coordinates start at the background's bottom-left corner; it scales about its centre.
// Main thread; owned by the node tree.
class ZintraCourse : public engine::Node {
public:
    static constexpr int kReadMoreTag = 5;
    static constexpr int kStartTag = 2;

    static engine::RefPtr<ZintraCourse> create(const CoursePreviewInfo& course);
    // The card's percent: from the progress store, as the theme and lesson lists show it, once
    // the course is held; till then the server's figure; kept inside 0..100.
    static int shownProgress(const CoursePreviewInfo& course);
    // The main button's title: "Начать заниматься" at 0 %, else "Продолжить занятия".
    static std::string startTitle(const CoursePreviewInfo& course);
    bool init(const CoursePreviewInfo& course);

    // Both buttons, on touch end.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType);

    const CoursePreviewInfo& getCourse() const { return course; }
    ZintraButton* getReadMoreButton() const { return readMoreButton.get(); }
    ZintraButton* getStartButton() const { return startButton.get(); }

protected:
    ZintraCourse() = default;

private:
    using engine::Node::init;

    void openReadMore();

    CoursePreviewInfo course;
    engine::RefPtr<engine::Scale9Sprite> background;
    engine::RefPtr<ZintraButton> readMoreButton;
    engine::RefPtr<ZintraButton> startButton;
    // The details sheet this card opened, while it lives: a second one is not opened over it.
    engine::WeakPtr<ReadMoreView> openSheet;
};
