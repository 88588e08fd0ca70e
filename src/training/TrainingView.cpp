#include "training/TrainingView.h"

#include <algorithm>
#include <memory>

#include "api/ZintraStringUtils.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Sprite.h"
#include "engine/widgets/ScrollView.h"
#include "media/AudioHelper.h"
#include "media/AudioPlayer.h"
#include "media/ImageHelper.h"
#include "media/LessonDownloader.h"
#include "progress/LessonHelper.h"
#include "training/PicturePopup.h"
#include "training/TrainingCards.h"
#include "training/ZintraAnswerSprite.h"
#include "ui/Loader.h"
#include "ui/NodeUtils.h"
#include "ui/ScrollViewWithBar.h"
#include "ui/ZintraLabel.h"

namespace {

constexpr int kBottomAreaZ = 2;
constexpr int kRowZ = 1;
constexpr float kBottomGap = 50;
constexpr float kBottomNodeY = 45;
constexpr float kBottomSpacing = 45;
constexpr float kBottomStart = 50;
constexpr float kTextLimit = 800;
constexpr float kTextScrollHeight = 400;
constexpr float kVideoWidth = 888.89f;
constexpr float kVideoHeight = 500;
const char* const kSoundCheckKey = "tmp_schedule_key";
const char* const kVideoLoaderName = "video_loader";
const char* const kVideoFailedName = "video_failed";
const char* const kFirstSlotKey = "activate_first_answer";
const engine::Color4B kTextColour{50, 50, 50, 255};

float textSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f;
}

engine::Size scaledSize(const engine::Node& node) {
    return {node.getContentSize().width * node.getScaleX(),
            node.getContentSize().height * node.getScaleY()};
}

}  // namespace

TrainingView::~TrainingView() = default;

bool TrainingView::init() {
    if (!Layout::init()) {
        return false;
    }
    lessonId = CardLessonScope::lesson() >= 0
                   ? CardLessonScope::lesson()
                   : LessonHelper::getCurrentLessonID(LessonHelper::getCurrentCourseKEY());
    setAnchorPoint({0, 0});
    setContentSize({ScreenConfig::getScreenSize().width, 0});
    bottomArea = engine::Layout::create();
    bottomArea->setAnchorPoint({0, 0});
    bottomArea->setContentSize({ScreenConfig::getScreenSize().width, 0});
    addChild(bottomArea, kBottomAreaZ);
    AddLine();
    scheduleOnce([this](float) { activateFirstZintraAnswer(); }, kFirstSlotDelay, kFirstSlotKey);
    return true;
}

void TrainingView::activateFirstZintraAnswer() {
    if (!answers.empty()) {
        answers.front()->setActive();
    }
}

// --- building the card ---

void TrainingView::AddTopNode(const engine::RefPtr<engine::Node>& node) {
    rows.back()->AddNode(node);
    updatePositionsAndSize();
}

void TrainingView::AddLine() {
    auto row = TrainingNode::create();
    addChild(row, kRowZ);
    rows.push_back(row);
    updatePositionsAndSize();
}

void TrainingView::AddBottomNode(const engine::RefPtr<engine::Node>& node) {
    if (!node) {
        return;
    }
    const engine::Size size = scaledSize(*node);
    const float screenWidth = ScreenConfig::getScreenSize().width;
    engine::Size area = bottomArea->getContentSize();
    if (area.height <= 0) {
        bottomCursor = kBottomStart;
        area.height = size.height + kBottomGap;
    }
    float x = bottomCursor;
    if (bottomCursor + size.width > screenWidth + 1) {
        // A new line at the bottom; the lines above move up.
        const float lift = size.height + kBottomGap;
        for (const auto& other : bottomArea->getChildren()) {
            other->setPositionY(other->getPositionY() + lift);
        }
        area.height += lift;
        x = kBottomStart;
    }
    bottomCursor = x + size.width + kBottomSpacing;
    // The node's bottom left corner goes to (x, 45), whatever its anchor.
    const engine::Vec2 anchor = node->getAnchorPoint();
    node->setPosition(x + anchor.x * size.width, kBottomNodeY + anchor.y * size.height);
    bottomArea->setContentSize(area);
    bottomArea->addChild(node);
    bottomNodes.push_back(node);
    updatePositionsAndSize();
}

engine::RefPtr<engine::Label> TrainingView::createTextLabel(const std::string& text, float wrap) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", textSize());
    label->setTextColor(kTextColour);
    if (wrap > 0) {
        label->setDimensions(wrap, 0);
    }
    return label;
}

engine::RefPtr<engine::Node> TrainingView::limitHeight(const engine::RefPtr<engine::Node>& node,
                                                       float limit, float height) {
    const engine::Size size = scaledSize(*node);
    if (size.height <= limit) {
        return node;
    }
    auto scroll = engine::ScrollView::create();
    scroll->setDirection(engine::ScrollView::Direction::VERTICAL);
    scroll->setBounceEnabled(false);
    scroll->setContentSize({size.width, height});
    scroll->setInnerContainerSize(size);
    node->setAnchorPoint({0, 0});
    node->setPosition(0, 0);
    scroll->addChild(node);
    return scroll;
}

float TrainingView::cardTextSize() {
    return textSize();
}

engine::RefPtr<ZintraLabel> TrainingView::createMarkupLabel(const std::string& text, float size) {
    auto label = ZintraLabel::create();
    label->settextfont(text, static_cast<int>(size));
    label->setContentSize({ScreenConfig::getScreenSize().width - 100, 0});
    label->formatText();
    return label;
}

void TrainingView::addText(const std::string& text) {
    auto label = createTextLabel(text, ScreenConfig::getScreenSize().width - 100);
    AddTopNode(limitHeight(label, kTextLimit, kTextScrollHeight));
    AddLine();
}

void TrainingView::addString(const std::string& text) {
    std::vector<std::string> words;
    ZintraStringUtils::extract(words, text);
    for (const std::string& word : words) {
        if (word.empty()) {
            continue;
        }
        auto label = createTextLabel(word, 0);
        label->setAnchorPoint({0, 0.5f});
        AddTopNode(label);
    }
}

void TrainingView::addBigText(const std::string& text) {
    bigText = text;
    const engine::Size screen = ScreenConfig::getScreenSize();
    auto label = createMarkupLabel(text, textSize());
    engine::RefPtr<engine::Node> shown = label;
    const float limit = 0.42f * screen.height;
    if (label->getContentSize().height > limit) {
        auto scroll = ScrollViewWithBar::create();
        scroll->setBounceEnabled(false);
        scroll->setContentSize({screen.width - 80, limit});
        scroll->setInnerContainerSize(label->getContentSize());
        label->setAnchorPoint({0, 0});
        label->setPosition(0, 0);
        scroll->addChild(label);
        shown = scroll;
    }
    auto row = TrainingNode::create();
    addChild(row, kRowZ);
    rows.push_back(row);
    std::rotate(rows.begin(), rows.end() - 1, rows.end());
    row->AddNode(shown);
    updatePositionsAndSize();
}

engine::RefPtr<engine::Button> TrainingView::createSoundButton(const std::string& url, int tag) {
    const char* picture =
        ScreenConfig::getScaledpi() > 1 ? "buttons/sound_mob.png" : "buttons/sound.png";
    auto button = engine::Button::create(picture);
    button->setTag(tag);
    button->setName(url);
    listenForTouchEnd(button.get());
    return button;
}

void TrainingView::addSound(const std::string& url) {
    AddTopNode(createSoundButton(url, kSoundTag));
}

void TrainingView::addImage(const std::string& url) {
    AddTopNode(createImage(url).holder);
}

TrainingView::ImageNodes TrainingView::createImage(const std::string& url) {
    const std::string path = ImageHelper::downloadImageSync(lessonId, url);
    auto button = path.empty() ? engine::Button::create() : engine::Button::create(path);
    if (!button) {
        button = engine::Button::create();
    }
    button->setTag(kImageTag);
    button->setName(path);
    button->setPressedActionEnabled(false);
    const float height = ScreenConfig::isTablet() ? 350 : 260;
    const engine::Size natural = button->getContentSize();
    if (natural.height > 0) {
        button->setScale(height / natural.height);
    }
    const engine::Size size = natural.height > 0 ? scaledSize(*button) : engine::Size{0, height};
    auto holder = engine::Node::create();
    holder->setContentSize(size);
    button->setAnchorPoint({0, 0});
    holder->addChild(button);
    // The zoom mark in the lower right corner.
    auto square = engine::LayerColor::create({10, 10, 10, 80}, 100, 100);
    square->setPosition(size.width - 100, 0);
    holder->addChild(square);
    if (auto zoom = engine::Sprite::create("res/zoom_icon.png")) {
        zoom->setScale(85 / zoom->getContentSize().height);
        zoom->setPosition(size.width - 50, 50);
        holder->addChild(zoom);
    }
    listenForTouchEnd(button.get());
    return {holder, button};
}

void TrainingView::addVideo(const std::string& url) {
    videoUrl = url;
    auto play = engine::Button::create("buttons/video_play.png");
    if (play) {
        play->setTag(kVideoTag);
        listenForTouchEnd(play.get());
        AddTopNode(play);
    }
    video = engine::VideoPlayer::create();
    if (!video) {
        return;
    }
    video->setContentSize({kVideoWidth, kVideoHeight});
    video->setKeepAspectRatioEnabled(true);
    engine::WeakPtr<TrainingView> weak(this);
    video->addEventListener([weak](engine::Ref*, engine::VideoPlayer::EventType event) {
        auto card = weak.lock();
        if (!card || !card->video) {
            return;
        }
        if (event == engine::VideoPlayer::EventType::PLAYING) {
            card->video->removeChildByName(kVideoLoaderName);
        } else if (event == engine::VideoPlayer::EventType::FAILED) {
            card->showVideoFailed();
        }
    });
    restartVideo();
    AddTopNode(video);
}

void TrainingView::showVideoFailed() {
    video->removeChildByName(kVideoLoaderName);
    video->removeChildByName(kVideoFailedName);
    engine::WeakPtr<TrainingView> weak(this);
    auto block = NodeUtils::createDisconnectLayout(video->getContentSize(),
                                                   [weak] {
                                                       if (auto card = weak.lock()) {
                                                           card->restartVideo();
                                                       }
                                                   },
                                                   true, {0, 0, 0}, {100, 100, 100}, {5, 170, 239});
    if (block) {
        block->setName(kVideoFailedName);
        block->setAnchorPoint({0, 0});
        block->setPosition(0, 0);
        video->addChild(block, 1);
    }
}

void TrainingView::addClue(const std::string& clue) {
    auto label = engine::Label::createWithSystemFont(clue, "SegoeUI-Bold", textSize());
    if (!clue.empty() && label->getContentSize().width <= 0) {
        label = engine::Label::createWithTTF(clue, "fonts/font1.ttf", textSize());
    }
    label->setTextColor(kTextColour);
    label->setDimensions(ScreenConfig::getScreenSize().width - 100, 0);
    AddTopNode(label);
}

void TrainingView::addMedia(const std::string& sound, const std::string& image,
                            const std::string& videoAddress) {
    if (!sound.empty()) {
        addSound(sound);
    }
    if (!image.empty()) {
        addImage(image);
    }
    if (!videoAddress.empty()) {
        addVideo(videoAddress);
    }
    AddLine();
}

// --- video ---

bool TrainingView::isVideoPlaying() const {
    return video && video->isPlaying();
}

void TrainingView::pauseVideo() {
    if (video) {
        video->pause();
    }
}

void TrainingView::playVideo() {
    if (video) {
        video->play();
    }
}

void TrainingView::setVideoVisible(bool visible) {
    if (video) {
        video->setVisible(visible);
    }
}

void TrainingView::restartVideo() {
    if (!video) {
        return;
    }
    video->removeChildByName(kVideoFailedName);
    const std::string source =
        LessonDownloader::getInstance()->getPlayableSource(lessonId, videoUrl);
    if (source.empty()) {
        showVideoFailed();
        return;
    }
    if (video->getChildByName(kVideoLoaderName) == nullptr) {
        if (auto loader = Loader::create()) {
            loader->setName(kVideoLoaderName);
            loader->setPosition(kVideoWidth / 2, kVideoHeight / 2);
            video->addChild(loader);
        }
    }
    if (source == videoUrl) {
        video->setURL(videoUrl);
    } else {
        video->setFileName(source);
    }
    video->play();
}

// --- touches on the card's own controls ---

void TrainingView::listenForTouchEnd(engine::Button* button) {
    button->addTouchEventListener([this](engine::Ref* sender, TouchEventType type) {
        if (type == TouchEventType::ENDED) {
            touchBackEvent(static_cast<engine::Button*>(sender));
        }
    });
}

void TrainingView::touchBackEvent(engine::Button* sender) {
    switch (sender->getTag()) {
        case kImageTag:
            SceneManager::showPopup(PicturePopup::create(sender->getName()));
            break;
        case kVideoTag:
            if (isVideoPlaying()) {
                pauseVideo();
            } else {
                playVideo();
            }
            break;
        case kSoundTag:
            AudioHelper::playSound(lessonId, sender->getName(), [] {});
            break;
        default:
            break;
    }
}

// --- outcome ---

void TrainingView::trainingDone(const std::string& sound) {
    if (isDone) {
        return;
    }
    isDone = true;
    if (observer != nullptr) {
        observer->trainingDone(!hasError);
    }
    // One hold on the card for the sound's callback, shared by every copy of it, so that the
    // callback can tell whether anyone else still holds the card.
    auto hold = std::make_shared<engine::RefPtr<TrainingView>>(this);
    AudioHelper::playSound(lessonId, sound, [hold] {
        engine::RefPtr<TrainingView> card = std::move(*hold);
        if (!card) {
            return;
        }
        if (card->getReferenceCount() == 1) {
            AudioPlayer::releaseAll();  // the screen has dropped the card
            return;
        }
        card->schedule([raw = card.get()](float) { raw->checkSoundEnded(); }, kSoundCheckInterval,
                       kSoundCheckKey);
    });
}

void TrainingView::checkSoundEnded() {
    if (!AudioPlayer::registeredPlayers().empty()) {
        return;
    }
    unschedule(kSoundCheckKey);
    fireTrainingDoneEvent();
}

void TrainingView::fireTrainingDoneEvent() {
    if (doneEventFired) {
        return;
    }
    doneEventFired = true;
    if (observer != nullptr) {
        observer->trainingDoneAfterAutoreplay(!hasError);
    }
}

// --- layout ---

void TrainingView::updatePositionsAndSize() {
    float height = bottomArea->getContentSize().height + kBottomGap;
    for (const auto& row : rows) {
        height += row->getContentSize().height;
    }
    setContentSize({ScreenConfig::getScreenSize().width, height});
    bottomArea->setPosition(0, 0);
    float top = height;
    for (const auto& row : rows) {
        row->setPosition(0, top);
        top -= row->getContentSize().height;
    }
    if (observer != nullptr) {
        observer->notifyChangeScrollSize();
    }
}
