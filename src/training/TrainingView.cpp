/*
 * Lays out a training card, runs its media and reports its outcome. Content goes into a stack of
 * rows or into an area at the bottom, and adding a node ends in updatePositionsAndSize, which sums
 * the heights, places the rows from the top down and tells the observer. init has to run first: it
 * settles the lesson that media is taken from and makes the first row. Buttons carry a tag that
 * touchBackEvent acts on, and sound and picture buttons keep their address or path in the node's
 * name. trainingDone reports the result at once, then plays the answer's sound and sends a second
 * report when the sound ends or a time limit passes.
 */
#include "training/TrainingView.h"

#include <algorithm>
#include <memory>

#include "api/ZintraStringUtils.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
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
// A text up to 800 high is shown whole, and a higher one gets a window of 400: 790 stays 790,
// while 810 becomes 400.
constexpr float kTextLimit = 800;
constexpr float kTextScrollHeight = 400;
// 16:9 at a height of 500.
constexpr float kVideoWidth = 888.89f;
constexpr float kVideoHeight = 500;
// The names under which the two timers of trainingDone are scheduled; checkSoundEnded cancels them
// by the same names.
const char* const kSoundCheckKey = "tmp_schedule_key";
const char* const kSoundLimitKey = "answer_sound_limit";
const char* const kVideoLoaderName = "video_loader";
const char* const kZoomSquareName = "zoom_square";
const char* const kZoomIconName = "zoom_icon";
const char* const kPictureFailedName = "picture_failed";
// The no-network block that stands for a picture that cannot be had: wide enough for its
// message, and high enough for its title above the middle and its retry below.
constexpr float kMissingPictureShare = 0.65f;
constexpr float kMissingPictureHeight = 660;
const char* const kVideoFailedName = "video_failed";
const char* const kFirstSlotKey = "activate_first_answer";
const engine::Color4B kTextColour{50, 50, 50, 255};

float textSize() {
    return 50 * ScreenConfig::getScaledpi() * 0.85f;
}

// Scaling leaves a node's content size alone, so the layout has to work out the space the node
// really takes.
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
    // Settled once and kept, because a CardLessonScope may be gone by the time a sound is played
    // or a picture is fetched again. Without a scope lesson() gives -1 and the current lesson is
    // used.
    lessonId = CardLessonScope::lesson() >= 0
                   ? CardLessonScope::lesson()
                   : LessonHelper::getCurrentLessonID(LessonHelper::getCurrentCourseKEY());
    setAnchorPoint({0, 0});
    setContentSize({ScreenConfig::getScreenSize().width, 0});
    bottomArea = engine::Layout::create();
    bottomArea->setAnchorPoint({0, 0});
    bottomArea->setContentSize({ScreenConfig::getScreenSize().width, 0});
    addChild(bottomArea, kBottomAreaZ);
    // The bottom area must exist by now, since AddLine ends in updatePositionsAndSize, which reads
    // its height.
    AddLine();
    // No answers have been added at this point; the delay leaves time to fill the card before its
    // first slot is made active.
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
    // Needs at least one row, which init provides. The node goes into the last one, so a caller
    // that wants it lower down calls AddLine first.
    rows.back()->AddNode(node);
    updatePositionsAndSize();
}

// A row without nodes has no height, so ending a block with AddLine takes no space even if nothing
// follows.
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
    // A height of 0 means the area has no line yet: the cursor goes to the left margin and the
    // first node sets the height.
    if (area.height <= 0) {
        bottomCursor = kBottomStart;
        area.height = size.height + kBottomGap;
    }
    float x = bottomCursor;
    // A node may pass the right edge by up to 1 before it wraps. On a screen 1080 wide a first
    // node of 500 stands at 50 and moves the cursor to 595; a second one would end at 1095, beyond
    // 1081, so it starts a new line.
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
    // A position is that of the anchor point, so the anchor's share of the scaled size is added. A
    // node 200 wide with its anchor in the middle goes to 150 for an x of 50.
    node->setPosition(x + anchor.x * size.width, kBottomNodeY + anchor.y * size.height);
    bottomArea->setContentSize(area);
    bottomArea->addChild(node);
    bottomNodes.push_back(node);
    updatePositionsAndSize();
}

// A `wrap` of 0 leaves the text on its natural width; otherwise lines break at that width and the
// height follows the text.
engine::RefPtr<engine::Label> TrainingView::createTextLabel(const std::string& text, float wrap) {
    auto label = engine::Label::createWithSystemFont(text, "SegoeUI", textSize());
    label->setTextColor(kTextColour);
    if (wrap > 0) {
        label->setDimensions(wrap, 0);
    }
    return label;
}

// `limit` decides whether the node needs a scroll area and `height` is how tall that area is. A
// node that fits comes back as it is, so callers must use the returned node, not the one they
// passed.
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
    // The inner container is exactly as large as the node, so the node placed at its lower left
    // corner fills it.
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
    // Comes last: the height was just set to 0, and addBigText measures the label as soon as it
    // has it.
    label->formatText();
    return label;
}

void TrainingView::addText(const std::string& text) {
    auto label = createTextLabel(text, ScreenConfig::getScreenSize().width - 100);
    AddTopNode(limitHeight(label, kTextLimit, kTextScrollHeight));
    AddLine();
}

// Adds each word as a node of its own, so that the row can break the line between them. Unlike
// addText it starts no new row afterwards, and what is added next follows the last word.
void TrainingView::addString(const std::string& text) {
    std::vector<std::string> words;
    ZintraStringUtils::extract(words, text);
    for (const std::string& word : words) {
        // An empty label would still take a gap in the row.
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
    // On a screen 1920 high the limit is 806.4; a higher text is shown through a scroll area of
    // that height.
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
    // Moves the new row to the front and keeps the order of the others: [A, B, new] becomes [new,
    // A, B]. The text stands on top of the card, while AddTopNode goes on filling B.
    std::rotate(rows.begin(), rows.end() - 1, rows.end());
    // Goes straight to the row, because AddTopNode would put the text into the last one.
    row->AddNode(shown);
    updatePositionsAndSize();
}

engine::RefPtr<engine::Button> TrainingView::createSoundButton(const std::string& url, int tag) {
    const char* picture =
        ScreenConfig::getScaledpi() > 1 ? "buttons/sound_mob.png" : "buttons/sound.png";
    auto button = engine::Button::create(picture);
    button->setTag(tag);
    // The name carries the address to touchBackEvent, so it must not be changed later.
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

// The button sits in a holder whose size loadPicture sets, either to the picture or to the block
// shown when it fails. Both nodes stay the same through a retry, so a caller may keep them.
TrainingView::ImageNodes TrainingView::createImage(const std::string& url) {
    auto button = engine::Button::create();
    button->setTag(kImageTag);
    button->setPressedActionEnabled(false);
    button->setAnchorPoint({0, 0});
    auto holder = engine::Node::create();
    holder->addChild(button);
    listenForTouchEnd(button.get());
    loadPicture(*holder, *button, url);
    return {holder, button};
}

void TrainingView::loadPicture(engine::Node& holder, engine::Button& button,
                               const std::string& url) {
    std::string path = ImageHelper::downloadImageSync(lessonId, url);
    if (!path.empty()) {
        button.loadTextureNormal(path);
        // No height after loading means the file holds no usable picture. The stored copy is
        // removed so that a retry does not meet it again, and the cleared path leads to the
        // failure block below. This also keeps a zero height out of the division that sets the
        // scale.
        if (button.getContentSize().height <= 0) {
            engine::logf("picture %s does not decode; its stored copy is removed",
                         engine::redactUrl(url).c_str());
            LessonDownloader::getInstance()->removeContent(lessonId, url);
            path.clear();
        }
    }
    // The path is what touchBackEvent hands to the popup; it is empty after a failure.
    button.setName(path);
    // A retry comes through here with the same holder, so whatever an earlier attempt added has to
    // go first.
    for (const char* name : {kZoomSquareName, kZoomIconName, kPictureFailedName}) {
        holder.removeChildByName(name);
    }
    const float height = ScreenConfig::isTablet() ? 350 : 260;
    if (path.empty()) {
        // The no-network block in the picture's place; its retry fetches the picture again.
        const engine::Size size{kMissingPictureShare * ScreenConfig::getScreenSize().width,
                                kMissingPictureHeight};
        holder.setContentSize(size);
        // The retry may be tapped after the card has been dropped, so the callback must not keep
        // these nodes alive. The block is a child of the holder, and a strong reference back to
        // the holder would close a ring.
        engine::WeakPtr<TrainingView> weak(this);
        engine::WeakPtr<engine::Node> weakHolder(&holder);
        engine::WeakPtr<engine::Button> weakButton(&button);
        auto block = NodeUtils::createDisconnectLayout(
            size,
            [weak, weakHolder, weakButton, url] {
                auto card = weak.lock();
                auto shown = weakHolder.lock();
                auto picture = weakButton.lock();
                if (!card || !shown || !picture) {
                    return;
                }
                card->loadPicture(*shown, *picture, url);
                // The row is laid out before the card, since the card adds up the heights of its
                // rows. A holder whose parent is not a row skips this step.
                if (auto* row = dynamic_cast<TrainingNode*>(shown->getParent())) {
                    row->updatePositionsAndSize();
                }
                card->updatePositionsAndSize();
            },
            true, {0, 0, 0}, {100, 100, 100}, {5, 170, 239});
        if (block) {
            block->setName(kPictureFailedName);
            block->setAnchorPoint({0, 0});
            holder.addChild(block, 1);
        }
        return;
    }
    // Scales by height and keeps the proportions: on a tablet a picture of 1000 x 700 gets the
    // scale 0.5 and a holder of 500 x 350.
    button.setScale(height / button.getContentSize().height);
    const engine::Size size = scaledSize(button);
    holder.setContentSize(size);
    // The zoom mark in the lower right corner.
    auto square = engine::LayerColor::create({10, 10, 10, 80}, 100, 100);
    square->setName(kZoomSquareName);
    square->setPosition(size.width - 100, 0);
    holder.addChild(square);
    if (auto zoom = engine::Sprite::create("res/zoom_icon.png")) {
        zoom->setName(kZoomIconName);
        zoom->setScale(85 / zoom->getContentSize().height);
        // The middle of the 100 x 100 square.
        zoom->setPosition(size.width - 50, 50);
        holder.addChild(zoom);
    }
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
        // The card may be gone when the player reports, so the listener holds it weakly and checks
        // before it touches anything.
        if (!card || !card->video) {
            return;
        }
        if (event == engine::VideoPlayer::EventType::PLAYING) {
            card->video->removeChildByName(kVideoLoaderName);
        } else if (event == engine::VideoPlayer::EventType::FAILED) {
            card->showVideoFailed();
        }
    });
    // Serves as the first start too: it picks the source, puts up the loader and plays.
    restartVideo();
    AddTopNode(video);
}

// `video` must not be null here. The loader and any earlier block are taken away first, so
// repeated failures do not pile up blocks.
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
    // A width of 0 for a text that is not empty means the system font drew nothing, and the
    // bundled font takes its place. The test has to come before setDimensions, which gives the
    // label a fixed width.
    if (!clue.empty() && label->getContentSize().width <= 0) {
        label = engine::Label::createWithTTF(clue, "fonts/font1.ttf", textSize());
    }
    label->setTextColor(kTextColour);
    label->setDimensions(ScreenConfig::getScreenSize().width - 100, 0);
    AddTopNode(label);
}

// Empty addresses are skipped. The media share the current row in the order sound, picture, video,
// and the closing AddLine puts what follows below them.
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
    // With no source to play there is nothing to wait for, so the failure block with its retry is
    // shown instead of a loader.
    if (source.empty()) {
        showVideoFailed();
        return;
    }
    // The loader of an earlier attempt may still be there, and a second one is not added.
    if (video->getChildByName(kVideoLoaderName) == nullptr) {
        if (auto loader = Loader::create()) {
            loader->setName(kVideoLoaderName);
            loader->setPosition(kVideoWidth / 2, kVideoHeight / 2);
            video->addChild(loader);
        }
    }
    // A source equal to the address is played from the network; anything else is opened as a file.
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
        // Acts when the touch ends on the button; a touch that is cancelled does nothing.
        if (type == TouchEventType::ENDED) {
            touchBackEvent(static_cast<engine::Button*>(sender));
        }
    });
}

// The tag chooses the action, and it also tells what the name holds: a picture's file path or a
// sound's address.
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
            playTaskSound(sender->getName());
            break;
        default:
            break;
    }
}

// Playing the question's sound has no part in the outcome, so its end is ignored and a failure
// just shows a message. The callbacks do not refer to the card, so it may go while the sound is
// loading.
void TrainingView::playTaskSound(const std::string& url) {
    AudioHelper::playSound(
        lessonId, url, [] {},
        [] {
            engine::Application::getInstance().showMessageBox(
                "Не удалось воспроизвести звук. Проверьте подключение к интернету и нажмите на "
                "кнопку ещё раз.",
                "");
        });
}

// --- outcome ---

void TrainingView::trainingDone(const std::string& sound) {
    // The first call counts and later ones are ignored. The flag is set before the observer is
    // told, so a call made from inside the observer is ignored as well.
    if (isDone) {
        return;
    }
    isDone = true;
    if (observer != nullptr) {
        observer->trainingDone(!hasError);
    }
    // A sound that never reports its end (a host that hangs on it) does not hold the screen:
    // after this long the card goes on as if it had ended.
    scheduleOnce(
        [this](float) {
            if (!doneEventFired) {
                engine::logf("the answer's sound has not ended after %.0f s; going on",
                             static_cast<double>(kSoundWaitLimit));
                unschedule(kSoundCheckKey);
                fireTrainingDoneEvent();
            }
        },
        kSoundWaitLimit, kSoundLimitKey);
    // One hold on the card for the sound's callbacks, shared by every copy of them, so that
    // the first can tell whether anyone else still holds the card. A sound that cannot be had
    // (not fetched, not stored, not playable) counts as ended: no player is left, so the next
    // check goes on.
    auto hold = std::make_shared<engine::RefPtr<TrainingView>>(this);
    auto waitForTheEnd = [hold] {
        // Moving the reference out empties the hold shared by both callbacks. If the other one
        // runs later it finds null and returns, so the check is scheduled once at most.
        engine::RefPtr<TrainingView> card = std::move(*hold);
        if (!card) {
            return;
        }
        // A count of 1 means this local reference is the last one. Nobody waits for the report any
        // more, so the sound is stopped and the card goes when the function returns.
        if (card->getReferenceCount() == 1) {
            AudioPlayer::releaseAll();  // the screen has dropped the card
            return;
        }
        // The timer belongs to the card, so it takes a plain pointer; a counted reference here
        // would make the card keep itself alive.
        card->schedule([raw = card.get()](float) { raw->checkSoundEnded(); }, kSoundCheckInterval,
                       kSoundCheckKey);
    };
    AudioHelper::playSound(lessonId, sound, waitForTheEnd, waitForTheEnd);
}

void TrainingView::checkSoundEnded() {
    // Asks whether any player is still registered, whichever sound it plays, so another sound can
    // also hold back the end.
    if (!AudioPlayer::registeredPlayers().empty()) {
        return;
    }
    unschedule(kSoundCheckKey);
    // The time limit is no longer needed once the sound has ended.
    unschedule(kSoundLimitKey);
    fireTrainingDoneEvent();
}

void TrainingView::fireTrainingDoneEvent() {
    // The sound check and the time limit both lead here, and the flag lets one report through.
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
    // Counts from the bottom up: the bottom area, a gap of 50, then the rows. With a bottom area
    // of 450 and rows of 300 and 200 the card is 1000 high.
    float height = bottomArea->getContentSize().height + kBottomGap;
    for (const auto& row : rows) {
        height += row->getContentSize().height;
    }
    setContentSize({ScreenConfig::getScreenSize().width, height});
    bottomArea->setPosition(0, 0);
    float top = height;
    for (const auto& row : rows) {
        // Rows are anchored at their top edge, so each is placed at `top`, which then drops by its
        // height. In the example above they stand at 1000 and 700, and the last one ends at 500,
        // just above the gap.
        row->setPosition(0, top);
        top -= row->getContentSize().height;
    }
    // Told last, when size and positions are final, since an observer may read the card's height
    // right away. It must not add nodes to the card from there, as that would lead back into this
    // method.
    if (observer != nullptr) {
        observer->notifyChangeScrollSize();
    }
}
