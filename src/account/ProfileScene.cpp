/*
 * Builds the profile screen as one vertical list inside a scroll view. `initUI` gathers nodes into
 * a vector of `Item`, first the user's part, then the reminder block, then the app's part, so the
 * order of the vector is the order on screen. It then walks the list twice: once to add up the
 * content height, once to place each node below the one before. User data, progress and settings
 * are read while the list is built, so later changes to them do not move or rewrite these nodes.
 * Rows and buttons act only when a touch ends.
 */
#include "account/ProfileScene.h"

#include <cmath>

#include <algorithm>

#include "account/ReminderRow.h"
#include "api/ApiManager.h"
#include "api/BaseUrlHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Layout.h"
#include "host/HostBridge.h"
#include "host/NativeAlertRegistry.h"
#include "progress/LearnerDays.h"
#include "progress/LessonHelper.h"
#include "progress/ReviewLog.h"
#include "ui/NodeUtils.h"
#include "ui/ZintraButton.h"

namespace {

// These lengths are fixed, while font sizes and the side of the check box are multiplied by
// `getScaledpi()`.
constexpr float kPhotoSide = 250;
constexpr float kRowHeight = 200;
constexpr float kAppRowHeight = 150;
constexpr float kLineHeight = 3;
constexpr float kGap = 50;
constexpr float kBottomSpace = 250;
constexpr float kLogoHeight = 150;
constexpr engine::Color4B kLineColor{239, 239, 239, 255};

// The user's large photo: the picture server's user-photo folder (a setting), id, "-200.jpg".
std::string photoUrl(int userId) {
    // The slash is added only where it is missing, so a folder set as "photos" or as "photos/"
    // gives "photos/42-200.jpg" for user 42. An empty setting stays empty and leaves the bare file
    // name.
    std::string base = engine::BuildSettings::getInstance().get("userphoto_base_url");
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    return base + std::to_string(userId) + "-200.jpg";
}

// The height of 0 leaves the label as tall as its text needs. Callers that place or measure the
// text themselves pass a `wrapWidth` of 0, and the test-mode row then takes its own width from the
// label's.
engine::RefPtr<engine::Label> createText(const std::string& text, const std::string& font,
                                         float size, const engine::Color3B& colour,
                                         float wrapWidth) {
    auto label = engine::Label::createWithSystemFont(text, font, size, {wrapWidth, 0},
                                                     engine::TextHAlignment::CENTER);
    label->setTextColor(engine::Color4B(colour, 255));
    return label;
}

// A scale of 1 gives 42.5 and a scale of 2 gives 85. ReminderRow.cpp repeats this formula for its
// own text, so change both together to keep the profile's lines the same size.
float normalFontSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f;
}

// With a start position of 0, `rfind` can match only at the beginning, which makes it a prefix
// test. It is case-sensitive, and leading spaces make it fail.
bool isWebLink(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

std::vector<ProfileScene::OtherApp> ProfileScene::getOtherApps() {
    std::vector<OtherApp> apps;
    const std::string setting = engine::BuildSettings::getInstance().get("other_apps");
    // For "A|u;B;C|v" the loop cuts "A|u", "B" and "C|v", with `start` going 0, 4, 6 and then 10,
    // which ends it. "B" has no bar and is skipped; the other two still have to pass the link test
    // below.
    size_t start = 0;
    while (start < setting.size()) {
        size_t end = setting.find(';', start);
        // The last entry needs no closing semicolon. If there is one, `start` equals the size
        // afterwards and no empty entry follows.
        if (end == std::string::npos) {
            end = setting.size();
        }
        const std::string entry = setting.substr(start, end - start);
        // `start` moves on before the entry is examined; otherwise the `continue` below would read
        // the same entry for ever.
        start = end + 1;
        const size_t bar = entry.find('|');
        if (bar == std::string::npos) {
            continue;
        }
        // The split is at the first bar, so a further bar stays part of the address. Nothing is
        // trimmed.
        OtherApp app{entry.substr(0, bar), entry.substr(bar + 1)};
        if (!app.title.empty() && isWebLink(app.url)) {
            apps.push_back(std::move(app));
        }
    }
    return apps;
}

engine::RefPtr<ProfileScene> ProfileScene::create(SceneType type) {
    return createScene<ProfileScene>(type);
}

void ProfileScene::initUI() {
    initTopPanel(kBarColor, "Кабинет", {255, 255, 255});
    const engine::Size size = getContentSize();
    scrollView_ = engine::ScrollView::create();
    scrollView_->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView_->setAnchorPoint({0, 0});
    scrollView_->setPosition(0, 0);
    scrollView_->setContentSize(size);
    scrollView_->setName("profile");
    addChild(scrollView_);
    // The order of -1 puts the white background behind the scroll view, although it is added after
    // it.
    addChild(engine::LayerColor::create({255, 255, 255, 255}, size.width, size.height), -1);

    std::vector<Item> items;
    addUserItems(items);
    // The daily reminder: its time and its switch.
    if (auto reminder = ReminderRow::create(size.width - 200)) {
        // `ReminderRow::create` returns null when its buttons cannot be made; the profile then
        // goes on without the block.
        items.push_back({reminder, 100});
    }
    addAppItems(items);

    // Starting from the bottom space keeps an empty strip under the last item. Two items of
    // heights 250 and 80 with 100 and 50 above them give 250 + 350 + 130 = 730.
    float contentHeight = kBottomSpace;
    for (const Item& item : items) {
        contentHeight +=
            item.spaceAbove + item.node->getContentSize().height * item.node->getScaleY();
    }
    scrollView_->setInnerContainerSize({size.width, contentHeight});
    // The height is read back from the scroll view, so the list starts at the container's actual
    // top even if that differs from the height asked for.
    float y = scrollView_->getInnerContainerSize().height;
    for (const Item& item : items) {
        y -= item.spaceAbove;
        // With the anchor at the top centre, `y` is the item's upper edge, and it falls as the
        // list goes down. This replaces any anchor set by the builders. In the example of 730, the
        // first item hangs from 630 and the second from 330, and the list ends at 250, the bottom
        // space.
        item.node->setAnchorPoint({0.5f, 1});
        item.node->setPosition(size.width / 2, y);
        scrollView_->addChild(item.node);
        // The scale must count exactly as it did in the height sum, because the content size alone
        // does not include it. The logo depends on this.
        y -= item.node->getContentSize().height * item.node->getScaleY();
    }
}

void ProfileScene::addUserItems(std::vector<Item>& items) {
    const TeacherUserInfo& user = ApiManager::getInstance()->userInfo;
    const float width = getContentSize().width;
    const float scaledpi = ScreenConfig::getScaledpi();

    // A plain node stacks the three pictures by their order: the mascot at 0, the loaded photo at
    // 1 and the mask at 2. It has the fixed side from the start, so a photo that arrives late does
    // not shift the list.
    auto photo = engine::Node::create();
    photo->setContentSize({kPhotoSide, kPhotoSide});
    photo->setName("photo");
    // The mascot is the face of a learner without a photo, or whose photo does not load; a
    // photo that loads covers it.
    if (auto mascot = engine::Sprite::create("head.png")) {
        mascot->setName("default_avatar");
        const engine::Size own = mascot->getContentSize();
        // The check avoids a division by zero. The longer side is fitted to 200, so a mascot of
        // 400 by 500 gets the scale 0.4 and becomes 160 by 200.
        if (own.width > 0 && own.height > 0) {
            mascot->setScale(0.8f * kPhotoSide / std::max(own.width, own.height));
        }
        mascot->setPosition(kPhotoSide / 2, kPhotoSide / 2);
        photo->addChild(mascot);
    }
    // An ID of -1 requests no photo, and the mascot stays visible.
    if (user.ID != -1) {
        auto picture = NodeUtils::getSpriteFromURL(photoUrl(user.ID), {kPhotoSide, kPhotoSide},
                                                   nullptr, {0.5f, 0.5f}, nullptr);
        picture->setAnchorPoint({0, 0});
        photo->addChild(picture, 1);
    }
    if (auto mask = engine::Sprite::create("res/avatar_mask.png")) {
        // The mask is scaled by its width alone, so a square picture covers the photo exactly.
        if (const float own = mask->getContentSize().width; own > 0) {
            mask->setScale(kPhotoSide / own);
        }
        mask->setPosition(kPhotoSide / 2, kPhotoSide / 2);
        photo->addChild(mask, 2);
    }
    items.push_back({photo, 100});

    auto name = createText(user.name, "SegoeUI", 70 * scaledpi * 0.9f, kGreyText, width - 200);
    name->setName("name");
    items.push_back({name, kGap});
    auto email = createText(user.user_email, "SegoeUI", normalFontSize(), kGreyText, width - 200);
    email->setName("email");
    items.push_back({email, kGap / 2});

    // The learner's own progress: the streak, the best one, lessons finished, video watched.
    auto* days = LearnerDays::getInstance();
    // Lessons are counted over all courses in the previews, not just the current one. A course
    // whose data `findCourseInfo` does not return adds nothing to the total.
    int finished = 0;
    for (const auto& preview : ApiManager::getInstance()->getCoursePreviews()) {
        if (const CourseInfo* course = ApiManager::getInstance()->findCourseInfo(preview.key)) {
            for (const auto& theme : course->blocks) {
                for (const auto& lesson : theme.lessons) {
                    finished += LessonHelper::isFinishedLessonID(preview.key, lesson) ? 1 : 0;
                }
            }
        }
    }
    const struct {
        const char* name;
        std::string text;
    } stats[] = {
        {"streak", LearnerDays::streakText(days->currentStreak())},
        {"best_streak", "Лучшая серия: " + LearnerDays::daysText(days->bestStreak())},
        {"lessons_finished", "Пройдено уроков: " + std::to_string(finished)},
        {"video_minutes", "Минут видео: " + std::to_string(days->videoMinutes())},
    };
    for (const auto& stat : stats) {
        auto line = createText(stat.text, "SegoeUI", normalFontSize(), kDarkText, width - 200);
        line->setName(stat.name);
        // This compares pointers, not text: `stat` refers to an element of `stats`, so only the
        // first line matches. The streak gets 50 above it and the lines after it 25, which keeps
        // the four together as a group.
        items.push_back({line, stat.name == stats[0].name ? kGap : kGap / 2});
    }

    // How much of what was learned the learner remembers now, by the memory model.
    const auto& cards = ReviewLog::getInstance()->cards();
    // Without cards there is no average to show, and the division by their number below would be
    // by zero.
    if (!cards.empty()) {
        // The clock is read once, so all cards are judged at the same moment.
        const int64_t now = engine::wallClockSeconds();
        double sum = 0;
        for (const auto& card : cards) {
            sum += zintra::review::recallAt(card.state, now);
        }
        // The mean recall is rounded to a whole percentage: cards at 0.9, 0.8 and 0.5 sum to 2.2,
        // and 2.2 / 3 shows as 73.
        const int percent = static_cast<int>(std::lround(100 * sum / double(cards.size())));
        auto memory = createText("Вы помните " + std::to_string(percent) + " % пройденного",
                                 "SegoeUI", normalFontSize(), kDarkText, width - 200);
        memory->setName("memory");
        items.push_back({memory, kGap});
    }

    if (user.is_admin) {
        auto row = engine::Layout::create();
        auto label = createText("тестовый режим", "SegoeUI", normalFontSize(), kDarkText, 0);
        testModeBox_ = engine::CheckBox::create("CheckBox_Normal.png", "CheckBox_Pressed.png");
        const float boxSide = 80 * scaledpi;
        testModeBox_->setContentSize({boxSide, boxSide});
        // The stored mode is shown before the listener is attached, so building the screen cannot
        // write the setting back.
        testModeBox_->setSelected(BaseUrlHelper::isTestMode());
        testModeBox_->setName("testmode");
        testModeBox_->addEventListener([](engine::Ref*, engine::CheckBox::EventType event) {
            BaseUrlHelper::setTestModeEnabled(event == engine::CheckBox::EventType::SELECTED);
        });
        const float labelWidth = label->getContentSize().width;
        const float rowHeight = std::max(boxSide, label->getContentSize().height);
        // The row is only as wide as its contents, so centring it in the list centres label and
        // box as a pair. A label of 300 and a box of 80 make a row of 430.
        row->setContentSize({labelWidth + kGap + boxSide, rowHeight});
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(0, rowHeight / 2);
        testModeBox_->setAnchorPoint({0, 0.5f});
        testModeBox_->setPosition(labelWidth + kGap, rowHeight / 2);
        row->addChild(label);
        row->addChild(testModeBox_);
        items.push_back({row, kGap});
    }

    if (auto start = ZintraButton::create("Начать заниматься")) {
        start->setName("start");
        // Only the width is changed; the height remains the one the button was created with.
        start->setContentSize({width - 300, start->getContentSize().height});
        // The handler holds a plain `this`. The scene owns the button through the scroll view, so
        // an owning reference here would form a cycle and keep the scene alive.
        start->addTouchEventListener([this](engine::Ref* sender, engine::Widget::TouchEventType t) {
            startCourse(sender, t);
        });
        items.push_back({start, 100});
    }
}

void ProfileScene::addAppItems(std::vector<Item>& items) {
    const float width = getContentSize().width;

    auto feedback = createRow(
        "feedback", "res/alphaPixel.png", "res/grey.png",
        [this](engine::Ref* sender, engine::Widget::TouchEventType t) { openFeedback(sender, t); });
    if (auto icon = engine::Sprite::create("feedback_gr.png")) {
        icon->setAnchorPoint({0, 0.5f});
        icon->setPosition(50, kRowHeight / 2);
        feedback->addChild(icon, 1);
    }
    auto feedbackText = createText("Обратная связь", "SegoeUI", normalFontSize(), kDarkText, 0);
    feedbackText->setAnchorPoint({0, 0.5f});
    feedbackText->setPosition(230, kRowHeight / 2);
    feedback->addChild(feedbackText, 1);
    items.push_back({feedback, 100});

    const auto apps = getOtherApps();
    // The heading appears only if at least one entry passed the checks in `getOtherApps`.
    if (!apps.empty()) {
        auto heading = createText("Другие приложения", "SegoeUI-Bold", normalFontSize(), kDarkText,
                                  width - 200);
        heading->setName("other_apps");
        items.push_back({heading, kGap});
        for (const OtherApp& app : apps) {
            auto row = engine::Button::create("res/alphaPixel.png", "res/grey.png");
            row->setScale9Enabled(true);
            row->setPressedActionEnabled(false);
            row->setContentSize({width, kAppRowHeight});
            row->setTitleFontName("SegoeUI");
            row->setTitleFontSize(normalFontSize());
            row->setTitleColor({5, 170, 239});
            row->setTitleText(app.title);
            row->setName("app");
            // The address is copied into the handler because `apps` is local and gone by the time
            // the row is touched.
            row->addTouchEventListener(
                [url = app.url](engine::Ref*, engine::Widget::TouchEventType t) {
                    // The order of the two conditions matters: `openURL` runs only for a finished
                    // touch, and the message is logged only when that call returns false.
                    if (t == engine::Widget::TouchEventType::ENDED &&
                        !engine::Application::getInstance().openURL(url)) {
                        engine::log("ProfileScene: the store page could not be opened");
                    }
                });
            // No space is left between the app rows, so three of them form one block 450 high.
            items.push_back({row, 0});
        }
    }

    if (auto logo = engine::Sprite::create("res/sk.png")) {
        logo->setColor({0, 0, 0});
        if (const float own = logo->getContentSize().height; own > 0) {
            // A picture 300 high gets the scale 0.5. `initUI` multiplies by this scale when it
            // reserves the logo's place.
            logo->setScale(kLogoHeight / own);
        }
        logo->setName("logo");
        items.push_back({logo, 100});
    }
    auto version = createText("Версия приложения " + host::getHost().getApplicationVersion(),
                              "SegoeUI", normalFontSize(), kDarkText, width - 200);
    version->setName("version");
    items.push_back({version, kGap});

    auto exit = createRow(
        "exit", "res/gr_stroked.png", "res/alphaPixel.png",
        [this](engine::Ref* sender, engine::Widget::TouchEventType t) { exitProfile(sender, t); });
    auto exitText = createText("Выход", "SegoeUI", normalFontSize(), kDarkText, 0);
    exitText->setPosition(width / 2, kRowHeight / 2);
    exit->addChild(exitText, 1);
    items.push_back({exit, 100});
}

// Shared by the feedback and exit rows. Callers add their own icon or text at half of
// `kRowHeight`, so that constant also fixes where those children sit.
engine::RefPtr<engine::Widget> ProfileScene::createRow(const std::string& name,
                                                       const std::string& normal,
                                                       const std::string& pressed,
                                                       engine::Widget::TouchCallback onTouch) {
    const float width = getContentSize().width;
    auto row = engine::Button::create(normal, pressed);
    row->setScale9Enabled(true);
    row->setPressedActionEnabled(false);
    row->setContentSize({width, kRowHeight});
    row->setName(name);
    row->addTouchEventListener(std::move(onTouch));
    auto line = engine::LayerColor::create(kLineColor, width, kLineHeight);
    // Positions count from the bottom, so the line covers 197 to 200, the uppermost part of the
    // row.
    line->setPosition(0, kRowHeight - kLineHeight);
    row->addChild(line, 1);
    return row;
}

void ProfileScene::exitProfile(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type != engine::Widget::TouchEventType::ENDED) {
        return;
    }
    // The answer arrives through the callback, not as a return value. The callback captures
    // nothing, so it does not depend on this scene still existing when the user answers.
    host::NativeAlertRegistry::getInstance().show(
        "Выход", "Вы действительно хотите выйти из профиля?", "Нет", "Да", "", 0,
        [](int, int result) {
            // The buttons are numbered from 0 in the order given: "Нет" is 0 and "Да" is 1.
            // Changing their order above means changing this test.
            if (result != 1) {
                return;
            }
            // The sign-out comes first, so the login screen is opened only after the session has
            // been given up.
            ApiManager::getInstance()->logout();
            SceneManager::replaceScene(SceneType::MainLoginScene);
        });
}

void ProfileScene::openFeedback(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type == engine::Widget::TouchEventType::ENDED) {
        // The form slides up over the profile, whereas the exit and start actions replace the
        // scene.
        SceneManager::showSceneFromBottom(SceneType::FeedbackView);
    }
}

void ProfileScene::startCourse(engine::Ref*, engine::Widget::TouchEventType type) {
    if (type == engine::Widget::TouchEventType::ENDED) {
        SceneManager::replaceScene(SceneType::CategoryList);
    }
}
