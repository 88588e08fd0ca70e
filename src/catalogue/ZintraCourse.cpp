/*
 * Lays out one course as a card and leads from it to the details sheet or the themes. The upper
 * part is stacked from the top with a cursor that moves down past each piece, while the progress
 * row and the buttons stand at fixed heights above the bottom edge. The progress is read while the
 * card is built, so the bar, the percent and the button's title keep those values for the card's
 * life. Both buttons share one handler, which tells them apart by tag and stores the course as the
 * current one before it opens anything.
 */
#include "catalogue/ZintraCourse.h"

#include <algorithm>

#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "app/StatusBarHelper.h"
#include "catalogue/CataloguePictures.h"
#include "catalogue/CourseCardParts.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/LoadingBar.h"
#include "progress/LessonHelper.h"
#include "ui/ZintraLabel.h"

namespace {

// Measured from the card's bottom edge, so a long title or description does not move these rows.
constexpr float kProgressY = 450;
constexpr float kReadMoreY = 350;
constexpr float kStartY = 150;

// Phones of a short screen (aspect classes 0 and 1) get smaller pictures and texts.
bool isShortPhone() {
    const int aspect = ScreenConfig::getScreenAspectRatio();
    return (aspect == 0 || aspect == 1) && !ScreenConfig::isTablet();
}

}  // namespace

int ZintraCourse::shownProgress(const CoursePreviewInfo& course) {
    // A negative stored value means there is none, and the server's figure is used. A stored 0
    // counts as a value: stored 0 with a server figure of 40 shows 0, stored -1 shows 40.
    const int stored = LessonHelper::getCourseProgress(course.key);
    return std::clamp(stored >= 0 ? stored : course.progress, 0, 100);
}

std::string ZintraCourse::startTitle(const CoursePreviewInfo& course) {
    return shownProgress(course) <= 0 ? "Начать заниматься" : "Продолжить занятия";
}

engine::RefPtr<ZintraCourse> ZintraCourse::create(const CoursePreviewInfo& course) {
    engine::RefPtr<ZintraCourse> card = engine::adoptRef(new ZintraCourse());
    return card->init(course) ? card : nullptr;
}

bool ZintraCourse::init(const CoursePreviewInfo& info) {
    if (!Node::init()) {
        return false;
    }
    // The card keeps its own copy, since the handler and the sheet need the course long after init
    // has returned.
    course = info;
    const engine::Size screen = ScreenConfig::getScreenSize();
    const float scaledpi = ScreenConfig::getScaledpi();

    background = engine::Scale9Sprite::create("res/square.png");
    if (!background) {
        return false;
    }
    background->setScale9Enabled(true);
    // On a screen 1080 wide the card is 880 wide.
    const engine::Size size(screen.width - 200,
                            screen.height - 600 - StatusBarHelper::getSystemStatusBarHeight());
    background->setContentSize(size);
    background->setAnchorPoint({0, 0});
    background->setPosition(0, 0);
    background->setName("background");
    addChild(background, -1);
    setContentSize(size);
    setAnchorPoint({0.5f, 0.5f});

    // The anchors of the picture and the description are at their top middle, so for them the
    // cursor is the top edge of the next piece.
    engine::Vec2 cursor(size.width / 2, size.height - 50);
    if (auto preview = engine::Sprite::create(catalogue_pictures::coursePreview(course.key))) {
        preview->setAnchorPoint({0.5f, 1});
        preview->setScale(isShortPhone() ? 0.75f : 1.0f);
        preview->setPosition(cursor);
        preview->setName("preview");
        addChild(preview);
        // The content size does not include the scale, so it is multiplied in: a picture 400 high
        // at 0.75 takes 300, plus the gap of 100. Without a picture the cursor stays, and the
        // title moves up into its place.
        cursor.y -= preview->getContentSize().height * preview->getScaleY() + 100;
    }

    auto title = course_parts::createTitle(course.name_ru);
    title->setPosition(cursor);
    addChild(title);
    cursor.y -= 150;

    cursor.y = course_parts::addCounts(*this, size.width, cursor.y, course) - 100;

    auto description = ZintraLabel::create();
    // The cast drops the fraction: with a scaledpi of 1 this gives 40, or 33 on a short phone.
    const float descriptionSize = (isShortPhone() ? 37 : 45) * 0.9f * scaledpi;
    description->settextfont(course.short_desc, static_cast<int>(descriptionSize));
    description->setContentSize({size.width - 200, 0});
    description->formatText();
    description->setAnchorPoint({0.5f, 1});
    description->setPosition(cursor);
    description->setName("description");
    addChild(description);

    const int progress = shownProgress(course);
    // On a card 880 wide the bar runs from 100 to 550 and the percent ends at 780, which leaves
    // 230 for the label and its gap.
    const engine::Size barSize(size.width - 430, 30);
    if (auto track = engine::Scale9Sprite::create("sliderNoProgress.png")) {
        track->setScale9Enabled(true);
        track->setContentSize(barSize);
        track->setAnchorPoint({0, 0.5f});
        track->setPosition(100, kProgressY);
        addChild(track);
    }
    // Same place and size as the track, and added after it, so that the filled part covers the
    // empty one.
    if (auto bar = engine::LoadingBar::create("sliderProgress.png")) {
        bar->setScale9Enabled(true);
        bar->setContentSize(barSize);
        bar->setPercent(static_cast<float>(progress));
        bar->setAnchorPoint({0, 0.5f});
        bar->setPosition(100, kProgressY);
        bar->setName("progress_bar");
        addChild(bar);
    }
    auto percent = engine::Label::createWithSystemFont(std::to_string(progress) + " %", "SegoeUI",
                                                       50 * 0.85f * scaledpi);
    percent->setTextColor({50, 50, 50, 255});
    percent->setAnchorPoint({1, 0.5f});
    percent->setPosition(size.width - 100, kProgressY);
    percent->setName("progress_percent");
    addChild(percent);

    // Holds a bare `this`, so it must not run after the card is gone; the buttons it is given to
    // are the card's own children.
    auto listener = [this](engine::Ref* sender, engine::Widget::TouchEventType type) {
        touchBackEvent(sender, type);
    };
    readMoreButton = ZintraButton::create("Подробнее >");
    startButton = ZintraButton::create(startTitle(course));
    // The card is of no use without its buttons, so this fails it, whereas a missing picture or
    // bar is just left out.
    if (!readMoreButton || !startButton) {
        return false;
    }
    readMoreButton->setlink();
    readMoreButton->setTag(kReadMoreTag);
    readMoreButton->setPosition(size.width / 2, kReadMoreY);
    readMoreButton->addTouchEventListener(listener);
    addChild(readMoreButton);

    startButton->setContentSize({size.width - 200, startButton->getContentSize().height});
    startButton->setTag(kStartTag);
    startButton->setPosition(size.width / 2, kStartY);
    startButton->addTouchEventListener(listener);
    addChild(startButton);
    return true;
}

void ZintraCourse::touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType eventType) {
    if (eventType != engine::Widget::TouchEventType::ENDED) {
        return;
    }
    const int tag = static_cast<engine::Node*>(sender)->getTag();
    // Checked before the current course is changed, so an ignored touch has no effect at all.
    if (tag == kReadMoreTag && !openSheet.expired()) {
        return;  // its sheet is still over the list (sliding in or out)
    }
    LessonHelper::setCurrentCourseKEY(course.key);
    if (tag == kReadMoreTag) {
        openReadMore();
    } else if (tag == kStartTag) {
        SceneManager::replaceScene(SceneType::CategoryList);
    }
}

void ZintraCourse::openReadMore() {
    auto sheet = ReadMoreView::create(SceneType::ReadMoreView);
    if (!sheet) {
        return;
    }
    sheet->initCourseInfo(course);
    // A weak reference: it does not keep the sheet alive, and it expires when the sheet is freed,
    // which lets the button work again.
    openSheet = sheet;
    SceneManager::showSceneFromBottom(sheet, 1);
}
