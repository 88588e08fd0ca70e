/*
 * Builds the screen in two stages: set-up reads the current lesson and starts a fetch, then the
 * reply picks one knowledge and adds its controls, board texts and video. From then on update()
 * follows the player's clock to drop the loader, enable tapping, count watched time and reveal
 * texts. resetVideoSource() records its choice in videoSource, and comparing that with videoUrl
 * tells streaming from a stored copy. Board texts must exist before the video is added, because a
 * missing source reveals them at once. Moving on to another knowledge or to the trainings stores
 * the resume index before the scene is replaced.
 */
#include "lesson/LessonVideoScene.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/MainThread.h"
#include "engine/storage/SettingsStore.h"
#include "feedback/FeedbackView.h"
#include "lesson/KnowledgeWordPopup.h"
#include "mascot/KovoAnimationHelper.h"
#include "media/LessonDownloader.h"
#include "progress/LearnerDays.h"
#include "progress/LessonHelper.h"
#include "ui/NodeUtils.h"
#include "ui/TopProgress.h"
#include "ui/Utils.h"

namespace {

using TouchEventType = engine::Widget::TouchEventType;

const engine::Color3B kBlue{5, 170, 239};
const engine::Color3B kWhite{255, 255, 255};
const engine::Color4B kVideoBackdrop{20, 20, 20, 255};
// Serves as the side margin of texts and buttons and as the gap below and above the main button.
constexpr float kMargin = 100;
// Below the video: the board texts and the buttons.
constexpr float kLowerPartMinimum = 400;

// Works on its own copy and takes at most one space from each end, so two leading spaces leave
// one. The second empty() check matters for a word that is a single space: the first step has
// already emptied it, and back() needs a character.
std::string withoutOneSpaceAtEachEnd(std::string word) {
    if (!word.empty() && word.front() == ' ') {
        word.erase(0, 1);
    }
    if (!word.empty() && word.back() == ' ') {
        word.pop_back();
    }
    return word;
}

// Board texts, from the largest size down to the smallest, in steps; before the scale factor.
constexpr int kBoardLargestSize = 110;
// With a step of 10 the sizes tried are 110, 100, 90, 80 and 70; the last one is included by the
// >= in the loop.
constexpr int kBoardSmallestSize = 70;
constexpr int kBoardSizeStep = 10;

// The one size of a board's texts: the largest at which their stack, each text wrapped at
// `width`, fits in `height`; the smallest when none does (the board then scrolls).
int boardFontSize(const std::vector<std::string>& texts, float width, float height, float scale) {
    int size = 0;
    for (int step = kBoardLargestSize; step >= kBoardSmallestSize; step -= kBoardSizeStep) {
        // The cast drops the fraction: at a scale of 0.75 the first size is 82, from 82.5.
        size = static_cast<int>(static_cast<float>(step) * scale);
        float stack = 0;
        for (const std::string& text : texts) {
            if (text.empty()) {
                continue;
            }
            // A throwaway label measures the text. It goes through the same font, width and
            // formatting calls as addBoardText(), so the measured height matches the label shown
            // later.
            auto label = ZintraLabel::create();
            if (!label) {
                continue;
            }
            label->settextfont(text, size);
            label->setContentSize({width, 0});
            label->formatText();
            stack += label->getContentSize().height;
        }
        // With no text to measure the stack is 0, so the largest size is taken. When no size fits,
        // the loop runs out and `size` keeps the smallest one.
        if (stack <= height) {
            break;
        }
    }
    return size;
}

}  // namespace

engine::RefPtr<LessonVideoScene> LessonVideoScene::create(SceneType type) {
    return createScene<LessonVideoScene>(type);
}

// The order of the checks decides: a graded lesson wins over the position, and the last knowledge
// wins over whether it has trainings. `hasTests` therefore counts only for an ordinary knowledge
// before the last.
std::string LessonVideoScene::mainButtonTitle(bool testOrExam, bool lastKnowledge, bool hasTests) {
    if (testOrExam) {
        return "Начать экзамен";
    }
    if (lastKnowledge) {
        return "Начать тест";
    }
    return hasTests ? "Тренироваться" : "Продолжить";
}

std::string LessonVideoScene::videoUrlOf(const LessonKnowledge& knowledge, bool lowResolution) {
    return lowResolution && !knowledge.video_url_low.empty() ? knowledge.video_url_low
                                                             : knowledge.video_url;
}

void LessonVideoScene::initUI() {
    ENGINE_ASSERT_MAIN_THREAD();
    // The course and lesson are fixed here for the life of the screen; later reads and writes of
    // progress use these two values.
    courseKey = LessonHelper::getCurrentCourseKEY();
    lessonId = LessonHelper::getCurrentLessonID(courseKey);
    // Taken now, so that a failed fetch cannot carry it to another lesson.
    atTest = LessonHelper::_test_flag;
    LessonHelper::_test_flag = false;

    const int theme = LessonHelper::getCurrentCategoryN(courseKey);
    const CourseInfo* course = ApiManager::getInstance()->findCourseInfo(courseKey);
    entry = CourseBlockLesson();
    // The theme is tested for being negative before the cast, since a negative number turned into
    // size_t would become a huge index.
    if (course != nullptr && theme >= 0 && static_cast<size_t>(theme) < course->blocks.size()) {
        for (const CourseBlockLesson& candidate : course->blocks[theme].lessons) {
            if (candidate.lesson_id == lessonId) {
                entry = candidate;
            }
        }
    }
    // An id of -1 marks a record that was not found among the theme's lessons; the lookup by id is
    // the second attempt.
    if (entry.lesson_id == -1) {
        entry = LessonHelper::getLesson(courseKey, lessonId);
    }
    // The lesson itself has not arrived yet, so the title relies on the course entry's flags.
    // After the fetch isTestOrExam() asks the lesson's own flags instead.
    const bool graded = entry.is_test != 0 || entry.isTest || entry.isExam;
    std::string title = graded ? "Экзамен " : "Урок ";
    title += entry.lesson_id == -1 ? "" : entry.num + ": " + entry.lesson_name;
    initTopPanelWithFeedbackAndBack(kBlue, title, kWhite, [this] { openFeedback(); });

    const engine::Size size = getContentSize();
    contentTop = size.height;
    // The video is 16:9 over the full width unless that would leave less than the minimum below
    // it. At 1600 by 1200 the full height would be 900, but 1200 - 400 caps it at 800.
    videoSize = {size.width, std::min(size.height - kLowerPartMinimum, size.width * 9 / 16)};
    // This height is provisional: buildKnowledge() sets it again once it knows whether a progress
    // bar pushes the video down.
    whiteLayer =
        engine::LayerColor::create({255, 255, 255, 255}, size.width, contentTop - videoSize.height);
    addChild(whiteLayer);

    scheduleUpdate();
    startDownloadLesson();
}

void LessonVideoScene::startDownloadLesson() {
    // The loader outlives a successful fetch. It stays until update() sees the video moving, or
    // until a failure or an empty lesson removes it.
    showLoader();
    // The request holds the screen; a reply after it left the tree does nothing.
    engine::RefPtr<LessonVideoScene> self(this);
    ApiManager::getInstance()->requestLesson(
        std::to_string(lessonId),
        [self] {
            if (self->isAlive()) {
                self->finishDownloadLesson();
            }
        },
        [self] {
            if (self->isAlive()) {
                self->removeLoader();
                self->showDisconnect();
            }
        });
}

void LessonVideoScene::finishDownloadLesson() {
    // The main button doubles as the mark of a finished build, so a second reply does not add the
    // nodes again.
    if (mainButton) {
        return;  // built already
    }
    lesson = ApiManager::getInstance()->getLessonInfo(lessonId);
    // A reply can succeed and still leave no lesson under this id; that is handled like a failed
    // fetch, with the same retry.
    if (lesson.id == -1) {
        removeLoader();
        showDisconnect();
        return;
    }
    // This has to come before an index is chosen: the fallback to 0 further down needs at least
    // one knowledge.
    if (lesson.knowledges.empty()) {
        removeLoader();
        showEmptyLesson();
        return;
    }
    const int count = static_cast<int>(lesson.knowledges.size());
    // Opening at the test means the last knowledge: with 5 of them the index is 4, whatever
    // position was stored.
    knowledgeIndex =
        atTest ? count - 1 : LessonHelper::getCurrentKnowledgeIndex(courseKey, lessonId);
    // A stored position may not fit the lesson as fetched, for example 6 in a lesson of 5; the
    // screen then starts at the first knowledge.
    if (knowledgeIndex < 0 || knowledgeIndex >= count) {
        knowledgeIndex = 0;
    }
    knowledge = lesson.knowledges[static_cast<size_t>(knowledgeIndex)];
    buildKnowledge();
}

bool LessonVideoScene::isTestOrExam() const {
    return lesson.is_test != 0 || lesson.isTest || lesson.isExam;
}

bool LessonVideoScene::isLastKnowledge() const {
    return knowledgeIndex + 1 == static_cast<int>(lesson.knowledges.size());
}

// Expects `lesson` and `knowledge` to be filled. The layout goes from the top down: the progress
// bar lowers the video, the video's lower edge gives the white layer's height, and the button's
// height gives what remains for the board.
void LessonVideoScene::buildKnowledge() {
    const engine::Size size = getContentSize();
    const float s = ScreenConfig::getScaledpi();
    float videoTop = contentTop;
    if (!isTestOrExam()) {
        if (auto progress =
                TopProgress::create(TopProgress::KnowledgeSteps,
                                    static_cast<int>(lesson.knowledges.size()), knowledgeIndex)) {
            progress->setAnchorPoint({0, 1});
            progress->setPosition(0, contentTop);
            addChild(progress, 2);
            videoTop -= TopProgress::kHeight;
        }
    }
    // The mascot's sheets for the trainings that follow.
    KovoAnimationHelper::cacheAnimations(
        isTestOrExam()      ? KovoAnimationHelper::KovoAnimationTestLesson
        : isLastKnowledge() ? KovoAnimationHelper::KovoAnimationLastKnowledge
                            : KovoAnimationHelper::KovoAnimationOrdinary);
    // Heights count upwards from the bottom, so the video's lower edge is also the height of the
    // white layer. With a video top of 1900 and a video 600 high it is 1300.
    const float whiteTop = videoTop - videoSize.height;
    whiteLayer->setContentSize({size.width, whiteTop});

    mainButton = ZintraButton::create(
        mainButtonTitle(isTestOrExam(), isLastKnowledge(), !knowledge.tests.empty()));
    if (mainButton) {
        mainButton->setContentSize({size.width - 2 * kMargin, mainButton->getContentSize().height});
        mainButton->setAnchorPoint({0.5f, 0});
        mainButton->setPosition(size.width / 2, kMargin);
        mainButton->addTouchEventListener([this](engine::Ref*, TouchEventType type) {
            if (type == TouchEventType::ENDED) {
                startTraining();
            }
        });
        whiteLayer->addChild(mainButton, 1);
    }
    // The board starts above the button with a margin on either side of it: a button 150 high
    // gives 350. If the button could not be created, the two margins remain, which is 200.
    const float areaBottom =
        kMargin + (mainButton ? mainButton->getContentSize().height : 0) + kMargin;
    boardArea = ScrollViewWithBar::create();
    boardArea->setDirection(engine::ScrollView::Direction::VERTICAL);
    boardArea->setBounceEnabled(false);
    boardArea->setAnchorPoint({0, 0});
    boardArea->setPosition(0, areaBottom);
    // On a short screen the button may reach higher than the white layer leaves room for; the
    // height is then 0 rather than negative.
    const engine::Size areaSize(size.width, std::max(0.0f, whiteTop - areaBottom));
    boardArea->setContentSize(areaSize);
    // The inner container starts as large as the visible area, so nothing scrolls until
    // addBoardText() has to enlarge it.
    boardArea->setInnerContainerSize(areaSize);
    whiteLayer->addChild(boardArea);

    if (ApiManager::getInstance()->userInfo.is_admin) {
        skipButton = ZintraButton::create("SKIP");
        if (skipButton) {
            skipButton->setAnchorPoint({1, 0.5f});
            skipButton->setPosition(size.width - kMargin, 400);
            skipButton->addTouchEventListener([this](engine::Ref*, TouchEventType type) {
                if (type == TouchEventType::ENDED) {
                    skipTraining();
                }
            });
            addChild(skipButton, 3);
        }
    }

    const std::vector<std::string> texts = {knowledge.board_text1, knowledge.board_text2,
                                            knowledge.board_text3};
    // The width is the one addBoardText() gives its labels. Changing it in one place only would
    // make the measured wrapping differ from the real one.
    const int fontSize = boardFontSize(texts, areaSize.width - 2 * kMargin, areaSize.height, s);
    addBoardText(knowledge.board_text1, fontSize, knowledge.board_text1_appear_sec);
    addBoardText(knowledge.board_text2, fontSize, knowledge.board_text2_appear_sec);
    addBoardText(knowledge.board_text3, fontSize, knowledge.board_text3_appear_sec);
    // Adding texts may have made the container taller than the area, so the view is moved to the
    // first text after the last one is in.
    boardArea->jumpToTop();

    // Comes after the board texts on purpose: without a playable source addVideo() ends in
    // showVideoFailed(), which can reveal only the labels already listed in boardTexts.
    addVideo(videoTop);

    ApiManager* api = ApiManager::getInstance();
    const std::string document = api->getLessonData(lessonId);
    // An empty document gives the downloader nothing to work from, so no download is queued.
    if (!document.empty()) {
        LessonDownloader::getInstance()->downloadLessonContent(lessonId, document);
    }
    // Reached only with a lesson that has knowledges, so a failed fetch or an empty lesson is not
    // marked as started.
    LessonHelper::setStartedLessonID(courseKey, lessonId);
}

void LessonVideoScene::showEmptyLesson() {
    const engine::Size size = getContentSize();
    if (auto label = NodeUtils::createNoMaterialsLabel(size.width - 2 * kMargin)) {
        label->setPosition(size.width / 2, size.height / 2);
        addChild(label, 2);
    }
}

// `top` is the upper edge of the video. The layers are stacked by z-order: backdrop 0, player 1,
// transparent tap button 2, restart button 3, failure block 4.
void LessonVideoScene::addVideo(float top) {
    if (auto backdrop =
            engine::LayerColor::create(kVideoBackdrop, videoSize.width, videoSize.height)) {
        backdrop->setPosition(0, top - videoSize.height);
        addChild(backdrop);
    }
    videoUrl = videoUrlOf(knowledge, ScreenConfig::isLowres());
    videoPlayer = engine::VideoPlayer::create();
    // Without a player only the backdrop remains. The other methods therefore test videoPlayer
    // before using it.
    if (!videoPlayer) {
        return;
    }
    videoPlayer->setKeepAspectRatioEnabled(true);
    videoPlayer->setAnchorPoint({0, 1});
    videoPlayer->setContentSize(videoSize);
    videoPlayer->setPosition(0, top);
    // The screen holds the player and the player holds this listener, so a strong reference here
    // would close a cycle and keep both alive.
    engine::WeakPtr<LessonVideoScene> weak(this);
    videoPlayer->addEventListener([weak](engine::Ref*, engine::VideoPlayer::EventType event) {
        auto screen = weak.lock();
        if (!screen || !screen->isAlive()) {
            return;
        }
        using Event = engine::VideoPlayer::EventType;
        if (event == Event::STOPPED || event == Event::COMPLETED) {
            // The button is shown before the source is set again. If no source is left,
            // showVideoFailed() hides it, and the reverse order would leave it visible over the
            // failure block.
            if (screen->restartButton) {
                screen->restartButton->setVisible(true);
            }
            screen->resetVideoSource();
        } else if (event == Event::FAILED) {
            screen->showVideoFailed();
        }
    });
    addChild(videoPlayer, 1);
    if (resetVideoSource()) {
        videoPlayer->play();
    }

    videoButton = NodeUtils::createAlphaButton(videoSize, {0, 1});
    if (videoButton) {
        videoButton->setPosition(0, top);
        // Tapping stays off until update() sees the first picture move, so a tap cannot pause or
        // restart a video that is still loading.
        videoButton->setEnabled(false);
        videoButton->addTouchEventListener([this](engine::Ref*, TouchEventType type) {
            if (type == TouchEventType::ENDED) {
                if (restartButton) {
                    restartButton->setVisible(false);
                }
                toggleVideo();
            }
        });
        addChild(videoButton, 2);
    }
    restartButton =
        engine::Button::create("buttons/video_restart.png", "buttons/video_restart.png");
    if (restartButton) {
        restartButton->setAnchorPoint({0, 0});
        restartButton->setPosition(50, top - videoSize.height + 50);
        restartButton->setVisible(false);
        restartButton->addTouchEventListener([this](engine::Ref*, TouchEventType type) {
            if (type == TouchEventType::ENDED) {
                // The video has ended or stopped by now and has its source again, so toggling it
                // means playing.
                toggleVideo();
                restartButton->setVisible(false);
            }
        });
        addChild(restartButton, 3);
    }
}

bool LessonVideoScene::resetVideoSource() {
    if (!videoPlayer) {
        return false;
    }
    // The result has three meanings: empty is nothing to play, the address itself is streaming,
    // and anything else is the path of a stored file. Keeping it in videoSource lets
    // preferStoredVideo() tell the last two apart.
    videoSource = LessonDownloader::getInstance()->getPlayableSource(lessonId, videoUrl);
    if (videoSource.empty()) {
        showVideoFailed();
        return false;
    }
    if (videoSource == videoUrl) {
        videoPlayer->setURL(videoUrl);
    } else {
        videoPlayer->setFileName(videoSource);
    }
    return true;
}

void LessonVideoScene::showVideoFailed() {
    removeLoader();
    // Without the video's clock the board texts would never come: all of them show now.
    showBoardText(std::numeric_limits<float>::max());
    if (restartButton) {
        restartButton->setVisible(false);
    }
    if (videoButton) {
        videoButton->setEnabled(false);
    }
    // A second failure replaces the earlier block instead of laying another one over it.
    if (videoFailedLayout) {
        videoFailedLayout->removeFromParent();
    }
    engine::WeakPtr<LessonVideoScene> weak(this);
    auto block = NodeUtils::createDisconnectLayout(
        videoSize,
        [weak] {
            auto screen = weak.lock();
            if (!screen || !screen->isAlive() || !screen->videoPlayer) {
                return;
            }
            screen->videoFailedLayout = nullptr;
            // Makes update() wait for the first moving picture again; only that step removes the
            // loader shown next and enables the tap button.
            screen->videoStarted = false;
            screen->showLoader();
            // When there is still no source, resetVideoSource() has already removed the loader and
            // put up a new block, so nothing more is needed here.
            if (screen->resetVideoSource()) {
                screen->videoPlayer->play();
            }
        },
        true, kWhite, {190, 190, 190}, kBlue);
    if (!block || !videoPlayer) {
        return;
    }
    block->setAnchorPoint({0, 1});
    // Block and player share the top left anchor and the size, so the player's position places the
    // block exactly over it.
    block->setPosition(videoPlayer->getPosition());
    addChild(block, 4);
    videoFailedLayout = block;
}

void LessonVideoScene::toggleVideo() {
    if (!videoPlayer) {
        return;
    }
    if (videoPlayer->isPlaying()) {
        videoPlayer->pause();
    } else {
        // Runs before play() so that a paused stream continues from the file if the download has
        // finished in the meantime.
        preferStoredVideo();
        videoPlayer->play();
    }
}

void LessonVideoScene::preferStoredVideo() {
    if (videoSource != videoUrl) {
        return;  // the stored copy already
    }
    const std::string stored =
        LessonDownloader::getInstance()->getContentFullPath(lessonId, videoUrl);
    if (stored.empty()) {
        return;
    }
    // The position is read before the player gets its new source. It is in milliseconds while
    // seekTo() takes seconds: 12500 becomes 12.5.
    const int64_t at = videoPlayer->getCurrentTimeMs();
    videoSource = stored;
    videoPlayer->setFileName(stored);
    if (at > 0) {
        videoPlayer->seekTo(static_cast<float>(at) / 1000.0f);
    }
}

// Stacks the texts downwards in the order of the calls, so callers add them from the first to the
// last. An empty text gets no label and takes no room.
void LessonVideoScene::addBoardText(const std::string& text, int fontSize, float showAfterSec) {
    if (text.empty() || !boardArea) {
        return;
    }
    auto label = ZintraLabel::create();
    if (!label) {
        return;
    }
    label->setAnchorPoint({0, 0});
    label->settextfont(text, fontSize);
    label->setContentSize({boardArea->getContentSize().width - 2 * kMargin, 0});
    label->formatText();
    // Starts the label fully transparent, so that fadeIn() in showBoardText() has something to
    // fade from.
    label->setzeroOpacity();
    engine::WeakPtr<LessonVideoScene> weak(this);
    label->setInteractive([weak](const std::string& word) {
        if (auto screen = weak.lock(); screen && screen->isAlive()) {
            screen->onBoardWordTapped(word);
        }
    });
    // Unseen and untouchable until its second comes.
    label->setVisible(false);
    label->setTouchEnabled(false);

    // Example with a container 800 high and texts of 300, 400 and 250: the first two get their
    // bottoms at 500 and 100, the third would land at -150. The container grows to 950, the
    // earlier two move up to 650 and 250, and the third sits at 0.
    engine::Size inner = boardArea->getInnerContainer()->getContentSize();
    boardStackHeight += label->getContentSize().height;
    float bottom = inner.height - boardStackHeight;
    if (bottom < 0) {
        const float excess = -bottom;
        inner.height += excess;
        boardArea->setInnerContainerSize(inner);
        // Positions count from the container's bottom, so after it grows the earlier labels must
        // rise by the same amount to keep their distance from the top.
        for (BoardText& board : boardTexts) {
            board.label->setPositionY(board.label->getPosition().y + excess);
        }
        bottom = 0;
    }
    label->setPosition(kMargin, bottom);
    boardArea->addChild(label);
    boardTexts.push_back({label, showAfterSec, false});
}

void LessonVideoScene::showBoardText(float seconds) {
    for (BoardText& board : boardTexts) {
        // The `shown` mark keeps a label from fading in again on later frames, also when a failure
        // reveals the rest partway through. The comparison is strict: a text set to second 5 is
        // still hidden at exactly 5.0.
        if (!board.shown && board.showAfterSec < seconds) {
            board.label->setVisible(true);
            board.label->fadeIn();
            board.label->setTouchEnabled(true);
            board.shown = true;
        }
    }
}

void LessonVideoScene::update(float dt) {
    TeacherBaseScene::update(dt);
    // Paused, loading and ended videos stop here, so neither watched time nor board texts advance
    // with them.
    if (!videoPlayer || !videoPlayer->isPlaying()) {
        return;
    }
    const float seconds = static_cast<float>(videoPlayer->getCurrentTimeMs()) / 1000.0f;
    if (!videoStarted) {
        // Seen playing: the first picture moves.
        if (seconds <= 0) {
            return;
        }
        videoStarted = true;
        if (videoButton) {
            videoButton->setEnabled(true);
        }
        removeLoader();
    }
    // Adds the frame's own duration rather than the change in video position, so jumping within
    // the video does not count as watching.
    LearnerDays::getInstance()->addVideoSeconds(dt);
    showBoardText(seconds);
}

void LessonVideoScene::showDisconnect() {
    // Repeated failures keep a single block on the screen.
    if (disconnectLayout) {
        disconnectLayout->removeFromParent();
    }
    engine::WeakPtr<LessonVideoScene> weak(this);
    auto block = NodeUtils::createDisconnectLayout(
        getContentSize(),
        [weak] {
            if (auto screen = weak.lock(); screen && screen->isAlive()) {
                // The reference is dropped before the new request, so that a further failure
                // starts with a fresh block.
                screen->disconnectLayout = nullptr;
                screen->startDownloadLesson();
            }
        },
        false, {0, 0, 0}, {100, 100, 100}, kBlue);
    if (!block) {
        return;
    }
    block->setAnchorPoint({0, 0});
    block->setPosition(0, kMargin);
    addChild(block, 4);
    disconnectLayout = block;
}

void LessonVideoScene::onBoardWordTapped(const std::string& word) {
    // Looks at the raw word first: one with Russian letters is not looked up, and the video keeps
    // playing.
    if (Utils::existRuLetters(word)) {
        return;
    }
    const std::string cleaned = withoutOneSpaceAtEachEnd(Utils::clearString(word));
    // A tap on punctuation alone may leave nothing to look up, so the check comes before the video
    // is paused.
    if (cleaned.empty()) {
        return;
    }
    if (videoPlayer) {
        videoPlayer->pause();
    }
    if (auto popup = KnowledgeWordPopup::create()) {
        SceneManager::showPopup(popup);
        popup->initWordContent(lessonId, cleaned);
    }
}

void LessonVideoScene::leaveTo(int index, SceneType type) {
    // The index must be stored before the scene changes: the next LessonVideoScene reads it to
    // choose its knowledge.
    LessonHelper::setCurrentKnowledgeIndex(courseKey, lessonId, index);
    SceneManager::replaceScene(type);
}

void LessonVideoScene::startTraining() {
    // A knowledge without trainings leads on as SKIP does, to the next one and after the last
    // to the first: nothing was answered, so nothing is graded or recorded.
    if (knowledge.tests.empty()) {
        skipTraining();
        return;
    }
    leaveTo(knowledgeIndex, SceneType::LessonTrainingScene);
}

void LessonVideoScene::skipTraining() {
    // Keeps the remainder below from dividing by zero.
    if (lesson.knowledges.empty()) {
        return;
    }
    // Wraps around at the end: in a lesson of 5, index 3 leads to 4, and 4 leads to 0. The same
    // kind of scene is opened anew, and it reads the stored index.
    leaveTo((knowledgeIndex + 1) % static_cast<int>(lesson.knowledges.size()),
            SceneType::LessonVideoScene);
}

void LessonVideoScene::openFeedback() {
    if (FeedbackView::isShown()) {
        return;  // one form at a time, also while it slides in
    }
    auto view = FeedbackView::create(SceneType::FeedbackView);
    if (!view) {
        return;
    }
    // Noted before the pause, because afterwards the player could no longer tell whether it had
    // been running. The closing callback resumes only a video that this form interrupted.
    const bool wasPlaying = videoPlayer && videoPlayer->isPlaying();
    if (videoPlayer) {
        videoPlayer->pause();
    }
    view->isFromVideo = true;
    // The feedback button exists from set-up on, so this can run before the lesson has arrived;
    // `knowledge` then still holds its default id.
    view->atomId = knowledge.id;
    engine::WeakPtr<LessonVideoScene> weak(this);
    view->close_callback = [weak, wasPlaying] {
        auto screen = weak.lock();
        if (screen && screen->isAlive() && wasPlaying && screen->videoPlayer) {
            screen->videoPlayer->play();
        }
    };
    SceneManager::showSceneFromBottom(view, 1);
}

void LessonVideoScene::back() {
    TeacherBaseScene::back();
    SceneManager::replaceScene(SceneType::LessonList);
}

void LessonVideoScene::onExit() {
    // Set first, so a reply or callback that comes during the rest of the exit already finds
    // isAlive() false.
    leftTree = true;
    engine::SettingsStore::getInstance().flush();  // the video time watched
    TeacherBaseScene::onExit();
}

void LessonVideoScene::applicationDidEnterBackground() {
    if (videoPlayer) {
        videoPlayer->pause();
    }
}

void LessonVideoScene::applicationWillEnterForeground() {
    // Does nothing while the lesson is still loading, as there is no player yet. The source is
    // chosen anew because a download may have finished since; if there is none, the failure block
    // appears and play() is not called.
    if (videoPlayer && resetVideoSource()) {
        videoPlayer->play();
    }
}
