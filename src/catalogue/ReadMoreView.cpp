/*
 * Builds, fills and animates the sheet with a course's full description. initUI lays out what is
 * the same for each course (touch guard, top bar, white area) and starts the slide in.
 * initCourseInfo fills the white area from the top down and needs the layer made by initUI. The
 * bar's cross, the back key and the start button all end in close, where one flag lets the slide
 * out run only once.
 */
#include "catalogue/ReadMoreView.h"

#include <algorithm>

#include "app/BackKeyAndroidHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "catalogue/CataloguePictures.h"
#include "catalogue/CourseCardParts.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/render/Sprite.h"
#include "ui/ZintraButton.h"
#include "ui/ZintraLabel.h"

engine::RefPtr<ReadMoreView> ReadMoreView::create(SceneType type) {
    return createScene<ReadMoreView>(type);
}

void ReadMoreView::initUI() {
    BackKeyAndroidHelper::addBackKeyPopupCallback(this, &ReadMoreView::close);
    const engine::Size size = getContentSize();

    // Touches anywhere on the sheet stay on the sheet.
    touchGuard = engine::Layout::create();
    touchGuard->setContentSize(size);
    touchGuard->setAnchorPoint({0, 0});
    touchGuard->setTouchEnabled(true);
    touchGuard->setSwallowTouches(true);
    touchGuard->setName("touch_guard");
    // Order -1 keeps the guard behind the bar and the white area, so it doesn't cover their
    // buttons.
    addChild(touchGuard, -1);

    auto bar = createBottomSceneTopPanel({5, 170, 239}, "Подробнее", [this] { close(); });
    bar->setAnchorPoint({0, 0});
    bar->setPosition(0, size.height - bar->getContentSize().height);
    bar->setName("bar");
    addChild(bar, 1);

    whiteLayer = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), size.width,
                                            size.height - bar->getContentSize().height);
    whiteLayer->setName("white");
    addChild(whiteLayer);

    // The start position, one full height below the final place, has to be set before the move to
    // (0, 0) begins.
    setPosition(0, -size.height);
    runAction(engine::EaseExponentialOut::create(engine::MoveTo::create(kSlideSeconds, {0, 0})));
}

void ReadMoreView::initCourseInfo(const CoursePreviewInfo& course) {
    const float width = whiteLayer->getContentSize().width;
    // The cursor is the top centre of the next free spot and moves down after each part. Without a
    // picture the title takes the picture's place.
    engine::Vec2 cursor(width / 2, whiteLayer->getContentSize().height - 100);

    if (auto preview = engine::Sprite::create(catalogue_pictures::coursePreview(course.key))) {
        preview->setAnchorPoint({0.5f, 1});
        preview->setPosition(cursor);
        preview->setName("preview");
        whiteLayer->addChild(preview);
        cursor.y -= preview->getContentSize().height + 100;
    }
    auto title = course_parts::createTitle(course.name_ru);
    title->setPosition(cursor);
    whiteLayer->addChild(title);
    cursor.y -= 150;
    cursor.y = course_parts::addCounts(*whiteLayer, width, cursor.y, course) - 150;

    scrollView = engine::ScrollView::create();
    scrollView->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView->setAnchorPoint({0, 0});
    scrollView->setPosition(0, 0);
    // The scroll view gets what is left below the counts: a cursor at 600 gives a view 600 high,
    // one at -40 gives 0 instead of a negative height.
    scrollView->setContentSize({width, std::max(0.0f, cursor.y)});
    scrollView->setSwallowTouches(true);
    scrollView->setName("details");
    whiteLayer->addChild(scrollView);

    auto text = ZintraLabel::create();
    text->settextfont(course.full_desc, static_cast<int>(50 * 0.85f * ScreenConfig::getScaledpi()));
    text->setContentSize({ScreenConfig::getScreenSize().width - 200, 0});
    // Font and width are set before this call because the laid-out height is read right after it.
    text->formatText();
    text->setName("full_desc");
    // The extra 300 is 50 above the text and 250 below it for the button. A text 1000 high gives
    // 1300: the text runs from 1250 down to 250 and the button sits at 150.
    scrollView->setInnerContainerSize({width, text->getContentSize().height + 300});
    // Read back from the container, so the text hangs from the top of the height it really has.
    const float contentHeight = scrollView->getInnerContainerSize().height;
    text->setAnchorPoint({0.5f, 1});
    text->setPosition(width / 2, contentHeight - 50);
    scrollView->addChild(text);

    if (auto button = ZintraButton::create("Начать заниматься")) {
        button->setContentSize({width - 400, button->getContentSize().height});
        button->setPosition(width / 2, 150);
        button->setName("start");
        button->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType type) {
                openCategoryList(sender, type);
            });
        scrollView->addChild(button, 1);
    }
}

void ReadMoreView::close() {
    if (closing) {
        return;
    }
    closing = true;
    BackKeyAndroidHelper::removeBackKeyPopupCallback(this);
    // Ends a slide in that is still running; otherwise two moves would set the position at once.
    stopAllActions();
    // The weak pointer makes the last step do nothing if the sheet is already gone by then.
    engine::WeakPtr<ReadMoreView> self(this);
    // The move is relative, so it also works from a slide in cut short: stopped at -300 with a
    // height of 2000, the sheet ends at -2300, still out of sight.
    runAction(engine::Sequence::create(engine::EaseExponentialOut::create(engine::MoveBy::create(
                                           kSlideSeconds, {0, -getContentSize().height})),
                                       engine::CallFunc::create([self] {
                                           if (auto sheet = self.lock()) {
                                               sheet->removeFromParent();
                                           }
                                       })));
}

void ReadMoreView::openCategoryList(engine::Ref* /*sender*/,
                                    engine::Widget::TouchEventType eventType) {
    // The closing check ignores taps on the button while the sheet slides away.
    if (eventType != engine::Widget::TouchEventType::ENDED || closing) {
        return;
    }
    close();
    SceneManager::replaceScene(SceneType::CategoryList);
}
