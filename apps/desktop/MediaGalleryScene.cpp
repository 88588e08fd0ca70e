/*
 * Shows a looping video with its running time and three buttons: one plays a sound, one opens a
 * message box and one goes back to the gallery. init lays everything out downwards from the title
 * bar and schedules updates; onEnter starts the video, update refreshes the time label, and onExit
 * stops the playback. status_ tells what the last button did, or that the sample files are absent.
 */
#include "MediaGalleryScene.h"

#include <cstdio>

#include "GalleryButton.h"
#include "GalleryScene.h"
#include "engine/render/LayerColor.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "host/NativeAlertRegistry.h"
#include "media/AudioPlayer.h"
#include "ui/UiMetrics.h"

using engine::RefPtr;
using engine::Size;
using engine::Vec2;

namespace {

constexpr float kMargin = 100;
const engine::Color4B kBlue{5, 170, 239, 255};
const engine::Color4B kDark{50, 50, 50, 255};

// A video and a sound of the sample course this build made.
const std::string kSampleVideo = ZINTRA_SAMPLE_MEDIA "/video/l101k1.mp4";
// ZINTRA_SAMPLE_MEDIA has to expand to a string literal, because it is joined to the path by
// literal concatenation.
const std::string kSampleSound = ZINTRA_SAMPLE_MEDIA "/sound/a_coffee_please.m4a";

}  // namespace

RefPtr<MediaGalleryScene> MediaGalleryScene::create() {
    auto scene = engine::adoptRef(new MediaGalleryScene());
    return scene->init() ? scene : nullptr;
}

RefPtr<engine::Label> MediaGalleryScene::addText(const std::string& text, float size,
                                                 const Vec2& position, bool bold) {
    auto label = engine::Label::createWithSystemFont(text, bold ? "SegoeUI-Bold" : "SegoeUI",
                                                     size * UiMetrics::getScaledpi());
    label->setTextColor(kDark);
    label->setPosition(position);
    addChild(label, 2);
    return label;
}

bool MediaGalleryScene::init() {
    if (!Scene::init()) {
        return false;
    }
    const Size size = getContentSize();
    const float k = UiMetrics::getScaledpi();
    addChild(engine::LayerColor::create({244, 246, 248, 255}, size.width, size.height), -10);
    const float bar = 150 * k;
    auto title = engine::LayerColor::create(kBlue, size.width, bar);
    title->setPosition(0, size.height - bar);
    addChild(title, 1);
    addText("Звук и видео", 65, {size.width / 2, size.height - bar / 2})
        ->setTextColor({255, 255, 255, 255});

    // A 16:9 frame across the content width: 1336 units wide gives 751.5 high. The labels and
    // buttons below are placed from its lower edge, so they move with it.
    const float videoHeight = (size.width - 2 * kMargin) * 9 / 16;
    const float videoTop = size.height - bar - 80 * k;
    addVideo(videoTop, videoHeight);
    time_ = addText("Видео: 0,0 с", 38, {size.width / 2, videoTop - videoHeight - 60 * k});
    addButtons(videoTop - videoHeight - 250 * k);
    status_ = addText("Нажмите кнопку", 38, {size.width / 2, videoTop - videoHeight - 420 * k});
    // Comes after time_ is set, since update writes to that label without a check.
    scheduleUpdate();
    return true;
}

void MediaGalleryScene::addVideo(float top, float height) {
    const Size size = getContentSize();
    video_ = engine::VideoPlayer::create();
    video_->setContentSize({size.width - 2 * kMargin, height});
    video_->setAnchorPoint({0.5f, 1});
    video_->setPosition(size.width / 2, top);
    video_->setKeepAspectRatioEnabled(true);
    video_->setFileName(kSampleVideo);
    video_->addEventListener([this](engine::Ref*, engine::VideoPlayer::EventType event) {
        if (event == engine::VideoPlayer::EventType::COMPLETED) {
            video_->play();  // plays on and on
        }
    });
    // This dark plate covers the same rectangle as the player at a lower order, so it shows
    // wherever the picture leaves room by keeping its aspect ratio.
    auto frame = engine::LayerColor::create({20, 20, 20, 255}, size.width - 2 * kMargin, height);
    frame->setPosition(kMargin, top - height);
    addChild(frame, 1);
    addChild(video_, 2);
}

void MediaGalleryScene::addButtons(float y) {
    const Size size = getContentSize();
    const float k = UiMetrics::getScaledpi();
    struct Action {
        const char* title;
        std::function<void()> run;
    };
    const Action actions[] = {
        {"Звук",
         [this] {
             AudioPlayer::releaseAll();
             AudioPlayer::simplePlayFile(kSampleSound, this);
             status_->setString("Звучит: «A coffee, please»");
         }},
        {"Сообщение",
         [this] {
             host::NativeAlertRegistry::getInstance().show(
                 "Zintra", "Так выглядит системное окно сообщения.", "Закрыть", "Понятно", "", 0,
                 [](int, int) {});
             status_->setString("Показано окно сообщения");
         }},
        {"Назад",
         [] {
             if (auto gallery = GalleryScene::create()) {
                 engine::Director::getInstance().replaceScene(gallery);
             }
         }},
    };
    // Three buttons and two gaps of 40 fill the content width: at scale 1 each button is about
    // 418.7 wide, with centres near 309, 768 and 1227.
    const float width = (size.width - 2 * kMargin - 2 * 40 * k) / 3;
    for (size_t i = 0; i < std::size(actions); ++i) {
        auto button = makeGalleryButton(actions[i].title, {width, 120 * k}, 40 * k);
        button->setPosition(kMargin + width / 2 + static_cast<float>(i) * (width + 40 * k), y);
        // run is copied into the listener, because actions is a local array that is gone once this
        // method returns.
        button->addClickEventListener([run = actions[i].run](engine::Ref*) { run(); });
        addChild(button, 2);
    }
}

void MediaGalleryScene::onEnter() {
    Scene::onEnter();
    if (!engine::FileSystem::getInstance().isFileExist(kSampleVideo)) {
        status_->setString("Нет примеров: соберите цель sample_course");
        return;
    }
    video_->play();
}

void MediaGalleryScene::onExit() {
    video_->stop();
    // Takes this scene as the parent, the same pointer the sound button passes to simplePlayFile;
    // the two must stay the same for the sound to be matched.
    AudioPlayer::releaseAllAutoreleaseByParent(this);
    Scene::onExit();
}

// Prints milliseconds as seconds with one decimal and swaps the point for the comma used in
// Russian: 12345 ms gives 12,3. If the C locale already prints a comma, no point is found and the
// text stays as it is.
void MediaGalleryScene::update(float) {
    char text[64];
    std::snprintf(text, sizeof text, "Видео: %.1f с",
                  static_cast<double>(video_->getCurrentTimeMs()) / 1000.0);
    std::string shown = text;
    const auto dot = shown.find('.');
    if (dot != std::string::npos) {
        shown[dot] = ',';
    }
    time_->setString(shown);
}
