#pragma once

#include <string>

#include "api/ContentRecords.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"

// One card of the lesson list: a full-width button with the entry's title and grammar line,
// a numbered badge, an arrow (a lock when the lesson is not available yet), the progress ring
// of the current lesson and the stars of a finished one. A lesson with a live teacher shows
// fixed texts and a teacher badge instead of a number and stars.
//
// The card reads the progress store once, when it is built (course and theme from the stored
// current ones); it is rebuilt with its screen. Tag = the lesson id. Touches are not swallowed,
// so the list scrolls when a drag starts on a card. Owned by the node tree; main thread.
class ZintraLesson : public engine::Button {
public:
    static constexpr float kBadgeX = 100;

    // Null when a picture or a label cannot be made.
    static engine::RefPtr<ZintraLesson> create(const CourseBlockLesson& lesson);

    // The badge with `number` inside, and the stars of a finished lesson.
    void setNmbr(int number);
    // The grey background of an exam.
    void setExam();
    // The touch flash: the grey overlay at full opacity, fading out over 1.5 s.
    void touch();

    const CourseBlockLesson& getLesson() const { return lesson_; }
    int getCardHeight() const { return cardHeight_; }
    int getNumber() const { return number_; }
    bool isAvailable() const { return available_; }
    bool isFinished() const { return finished_; }
    engine::Label* getTitle() const { return title_.get(); }
    engine::Label* getSubtitle() const { return subtitle_.get(); }
    engine::Sprite* getArrow() const { return arrow_.get(); }
    engine::Sprite* getBadge() const { return badge_.get(); }
    engine::Scale9Sprite* getOverlay() const { return overlay_.get(); }

private:
    ZintraLesson() = default;
    bool initUI(const CourseBlockLesson& lesson);
    bool addProgressCircle();

    CourseBlockLesson lesson_;
    std::string courseKey_;
    int cardHeight_ = 0;
    int number_ = 0;
    bool available_ = false;
    bool finished_ = false;
    engine::RefPtr<engine::Label> title_;
    engine::RefPtr<engine::Label> subtitle_;
    engine::RefPtr<engine::Sprite> arrow_;
    engine::RefPtr<engine::Sprite> badge_;
    engine::RefPtr<engine::Scale9Sprite> overlay_;
};
