#include "training/LessonTrainingScene.h"

#include <algorithm>
#include <functional>

#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/base/Log.h"
#include "engine/render/LayerColor.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"
#include "feedback/AnalyticsHelper.h"
#include "feedback/FeedbackView.h"
#include "mascot/PopUpWindowKovo.h"
#include "media/AudioHelper.h"
#include "media/AudioPlayer.h"
#include "media/MurmurHash2.h"
#include "progress/LessonHelper.h"
#include "training/LessonEndView.h"
#include "training/ZintraButtonList.h"
#include "training/ZintraListening.h"
#include "training/ZintraPhraseLink.h"
#include "training/ZintraSelect.h"
#include "training/ZintraTranslateText.h"
#include "ui/NodeUtils.h"

namespace {

const engine::Color3B kHeaderColour{5, 170, 239};
const engine::Color3B kScrollColour{240, 243, 232};
constexpr float kHeaderHeight = 350;
constexpr float kBoardLeft = 20;
constexpr float kBoardMargin = 300;
constexpr float kKovoScale = 1.2f;
constexpr int kScrollZ = 1;
constexpr int kHeaderZ = 2;
constexpr int kSkipZ = 4;
constexpr int kContinueZ = 5;
constexpr int kOverlayZ = 10;
constexpr int kActivationItem = 5;

const char* kovoSuffix(int mode) {
    return mode == 2 ? "2" : mode == 1 ? "3" : "";
}

int progressType(int mode) {
    return mode == 2 ? TopProgress::ExamSteps : mode == 1 ? TopProgress::StarSteps : 0;
}

const char* whyNotShown(const TrainingItemContent& content) {
    switch (content.status) {
        case TrainingItemStatus::Unreadable:
            return "its data does not parse";
        case TrainingItemStatus::UnknownType:
            return "its type is unknown";
        case TrainingItemStatus::Card:
            break;
    }
    return "it cannot be finished";
}

// Runs `action` when a touch on `widget` ends inside it or not (a touch end, as the screen's
// controls answer).
void onTouchEnd(engine::Widget& widget, std::function<void()> action) {
    widget.addTouchEventListener(
        [action = std::move(action)](engine::Ref*, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::ENDED) {
                action();
            }
        });
}

}  // namespace

engine::RefPtr<LessonTrainingScene> LessonTrainingScene::create(SceneType type) {
    return createScene<LessonTrainingScene>(type);
}

std::string LessonTrainingScene::storageKey(const std::string& courseKey, int lessonId,
                                            int knowledgeIndex, int userId) {
    // The numbers hold no "_", so the key splits back into its fields from the right.
    const std::string text = courseKey + "_" + std::to_string(lessonId) + "_" +
                             std::to_string(knowledgeIndex) + "_" + std::to_string(userId);
    return std::to_string(murmurHash2(text));
}

void LessonTrainingScene::initUI() {
    courseKey = LessonHelper::getCurrentCourseKEY();
    lessonId = LessonHelper::getCurrentLessonID(courseKey);
    knowledgeIndex = LessonHelper::getCurrentKnowledgeIndex(courseKey, lessonId);
    lesson = ApiManager::getInstance()->getLessonInfo(lessonId);
    if (lesson.id == -1) {
        engine::logf("LessonTrainingScene: lesson %d is not in the cache", lessonId);
        return;
    }
    const int knowledgeCount = static_cast<int>(lesson.knowledges.size());
    if (knowledgeIndex < 0 || knowledgeIndex >= knowledgeCount) {
        knowledgeIndex = 0;
    }
    if (knowledgeCount > 0) {
        knowledge = lesson.knowledges[static_cast<size_t>(knowledgeIndex)];
    }
    const bool graded = lesson.isTest || lesson.isExam;
    const std::string title = std::string(graded ? "Экзамен " : "Урок ") +
                              std::to_string(lesson.num) + ": " + lesson.lesson_name;
    initTopPanelWithFeedbackAndBack(kHeaderColour, title, {255, 255, 255},
                                    [this] { openFeedback(); });
    mode = graded ? 2 : knowledgeIndex + 1 == knowledgeCount ? 1 : 0;
    items = knowledge.tests;
    if (mode != 0) {
        // Nothing a learner was not shown may count towards a grade.
        const size_t all = items.size();
        std::erase_if(items,
                      [](const LessonKnowledgeTest& item) { return !canShowTrainingItem(item); });
        if (items.size() != all) {
            engine::logf(
                "LessonTrainingScene: knowledge %d: %zu of %zu items cannot be shown "
                "and are left out of the graded run",
                knowledge.id, all - items.size(), all);
        }
    }
    keyBase =
        storageKey(courseKey, lessonId, knowledgeIndex, ApiManager::getInstance()->userInfo.ID);
    buildHeader();
    if (ApiManager::getInstance()->userInfo.is_admin) {
        skipButton = ZintraButton::create("SKIP");
        if (skipButton) {
            skipButton->setAnchorPoint({1, 0.5f});
            skipButton->setPosition(getContentSize().width - 100, 400);
            onTouchEnd(*skipButton, [this] { skip(); });
            addChild(skipButton, kSkipZ);
        }
    }
    if (mode != 0 && items.empty()) {
        showNoMaterials();
        return;
    }
    if (mode != 0) {
        restoreRun();
    }
    showTraining();
}

void LessonTrainingScene::showNoMaterials() {
    if (progress) {
        progress->setVisible(false);  // no steps to show
    }
    const engine::Size area = scroll->getContentSize();
    if (auto label = NodeUtils::createNoMaterialsLabel(area.width - 200)) {
        label->setPosition(area.width / 2, area.height / 2);
        scroll->addChild(label);
    }
}

void LessonTrainingScene::buildHeader() {
    const engine::Size size = getContentSize();
    // Touches on the header and the progress bar are theirs: none reaches a card scrolled
    // under them. Added first, so that the header's own controls stay above it.
    auto guard = engine::Layout::create();
    guard->setName("header_touch_guard");
    guard->setTouchEnabled(true);
    guard->setSwallowTouches(true);
    addChild(guard, kHeaderZ);
    // The header's parts sit beside its colour, not in it: a layer's colour would tint them.
    auto header = engine::Node::create();
    header->setContentSize({size.width, kHeaderHeight});
    header->setPosition(0, size.height - kHeaderHeight);
    header->addChild(engine::LayerColor::create({kHeaderColour, 255}, size.width, kHeaderHeight));
    addChild(header, kHeaderZ);
    const float boardWidth = size.width - kBoardMargin;
    float boardHeight = kHeaderHeight - 40;
    if (auto board = engine::Scale9Sprite::create("board.png")) {
        board->setScale9Enabled(false);
        boardHeight = board->getOriginalSize().height;
        board->setContentSize({boardWidth, boardHeight});
        board->setAnchorPoint({0, 1});
        board->setPosition(kBoardLeft, kHeaderHeight);
        header->addChild(board);
    }
    titleLabel =
        engine::Label::createWithSystemFont("", "SegoeUI", 50 * ScreenConfig::getScaledpi() * 0.85f,
                                            {0.9f * boardWidth, 0}, engine::TextHAlignment::CENTER);
    titleLabel->setPosition(kBoardLeft + boardWidth / 2, kHeaderHeight - boardHeight * 0.45f);
    header->addChild(titleLabel, 1);

    kovo = Kovo::create(kovoSuffix(mode));
    auto holder = engine::Node::create();
    holder->setContentSize({600, 500});
    holder->setAnchorPoint({1, 0});
    holder->setPosition(size.width, 0);
    if (kovo) {
        kovo->setScale(kKovoScale);
        kovo->setAnchorPoint({0.5f, 0});
        kovo->setPosition(300, 0);
        holder->addChild(kovo);
    }
    header->addChild(holder, 2);

    progress = TopProgress::create(progressType(mode), itemCount(), -1);
    const float progressTop = size.height - kHeaderHeight;
    float scrollTop = progressTop;
    if (progress) {
        progress->setAnchorPoint({0, 1});
        progress->setPosition(0, progressTop);
        addChild(progress, kHeaderZ);
        scrollTop -= progress->getContentSize().height;
    }
    guard->setContentSize({size.width, size.height - std::max(scrollTop, 0.0f)});
    guard->setPosition(0, std::max(scrollTop, 0.0f));
    scroll = ScrollViewWithBar::create();
    scroll->setBounceEnabled(false);
    scroll->setSwallowTouches(false);
    scroll->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    scroll->setBackGroundColor(kScrollColour);
    scroll->setAnchorPoint({0, 0});
    scroll->setPosition(0, 0);
    scroll->setContentSize({size.width, std::max(scrollTop, 0.0f)});
    addChild(scroll, kScrollZ);
}

void LessonTrainingScene::restoreRun() {
    auto& settings = engine::SettingsStore::getInstance();
    itemIndex = settings.getInt(keyBase + "_index", 0);
    errors = settings.getInt(keyBase + "_errors", 0);
    if (itemIndex < 0 || itemIndex >= itemCount()) {
        itemIndex = 0;
        errors = 0;
        return;
    }
    errors = std::clamp(errors, 0, itemIndex);
    if (itemIndex > 0) {
        PopUpWindowKovo::showContinue(mode == 1 ? "Продолжить тест?" : "Продолжить экзамен?",
                                      [this] { restart(); });
    }
    if (progress) {
        for (int i = 0; i < errors; ++i) {
            progress->addWrong();
        }
        for (int i = errors; i < itemIndex; ++i) {
            progress->addCorrect();
        }
    }
}

void LessonTrainingScene::restart() {
    errors = 0;
    itemIndex = 0;
    finished = false;
    storeInt("_errors", 0);
    storeInt("_index", 0);
    if (progress) {
        progress->reset();
    }
    showTraining();
}

void LessonTrainingScene::storeInt(const std::string& suffix, int value) {
    auto& settings = engine::SettingsStore::getInstance();
    settings.setInt(keyBase + suffix, value);
    settings.flush();
}

void LessonTrainingScene::showTraining() {
    if (items.empty()) {
        return;
    }
    while (itemIndex < itemCount()) {
        const LessonKnowledgeTest& item = items[static_cast<size_t>(itemIndex)];
        const TrainingItemContent content = readTrainingItem(item);
        if (!canShowTrainingItem(content)) {
            // Only an ordinary run meets such an item. Its question still sounds (unless its
            // data is unreadable), so that the items after it that share the question have it.
            if (content.status != TrainingItemStatus::Unreadable) {
                playQuestionSound(item, content);
            }
            skipItem(whyNotShown(content));
            continue;
        }
        titleLabel->setString("Вопрос " + std::to_string(itemIndex + 1) + " из " +
                              std::to_string(itemCount()) + ": " + item.question);
        clearScroll();
        if (itemIndex == kActivationItem) {
            AnalyticsHelper::sendExponeaEventActivation(courseKey, lessonId);
        }
        itemCounted = false;
        switch (content.card) {
            case TrainingCardKind::ButtonList:
                currentCard = addZintra(std::get<Zintra>(content.record));
                break;
            case TrainingCardKind::Select:
                currentCard = addSelectList(std::get<SelectText>(content.record));
                break;
            case TrainingCardKind::Listening:
                currentCard = addListening(std::get<Listening>(content.record));
                break;
            case TrainingCardKind::Translate:
                currentCard = addTranslate(std::get<TextTranslate>(content.record));
                break;
            case TrainingCardKind::PhraseLink: {
                const auto& list = std::get<PhraseList>(content.record);
                currentCard = addPhraselink(list.pairs, list.shuffle);
                break;
            }
            case TrainingCardKind::None:
                break;
        }
        if (!currentCard) {
            // The app's own pictures are missing. A graded run waits on the empty area (back,
            // or SKIP for staff) rather than grade what was never shown.
            if (mode == 0) {
                skipItem("its card could not be made");
                continue;
            }
            engine::logf("LessonTrainingScene: item %d of %d: its card could not be made",
                         itemIndex + 1, itemCount());
        } else {
            showCard(item);
        }
        playQuestionSound(item, content);
        return;
    }
    finishList();
}

void LessonTrainingScene::playQuestionSound(const LessonKnowledgeTest& item,
                                            const TrainingItemContent& content) {
    if (!content.playsQuestionSound) {
        return;
    }
    const std::string previous =
        itemIndex > 0 ? items[static_cast<size_t>(itemIndex - 1)].question : "";
    if (item.question != previous) {
        AudioHelper::playSound(lessonId, item.question_voice_url, [] {});
    }
}

void LessonTrainingScene::showCard(const LessonKnowledgeTest& item) {
    if (!item.text.empty() && !item.text_voice) {
        currentCard->addBigText(item.text);
    }
}

void LessonTrainingScene::skipItem(const char* why) {
    const LessonKnowledgeTest& item = items[static_cast<size_t>(itemIndex)];
    engine::logf("LessonTrainingScene: item %d of %d (id %d, type \"%s\") skipped: %s",
                 itemIndex + 1, itemCount(), item.id, item.type.c_str(), why);
    if (progress) {
        progress->addCorrect();
    }
    ++itemIndex;
    storeInt("_index", itemIndex);
}

void LessonTrainingScene::clearScroll() {
    if (currentCard) {
        currentCard->setObserver(nullptr);
    }
    currentCard = nullptr;
    scroll->getInnerContainer()->removeAllChildren();
    scroll->setInnerContainerSize(scroll->getContentSize());
}

engine::RefPtr<TrainingView> LessonTrainingScene::addZintra(Zintra record) {
    return addCard(ZintraButtonList::create(record));
}

engine::RefPtr<TrainingView> LessonTrainingScene::addSelectList(SelectText record) {
    return addCard(ZintraSelect::create(record));
}

engine::RefPtr<TrainingView> LessonTrainingScene::addListening(Listening record) {
    return addCard(ZintraListening::create(record));
}

engine::RefPtr<TrainingView> LessonTrainingScene::addTranslate(TextTranslate record) {
    return addCard(ZintraTranslateText::create(record));
}

engine::RefPtr<TrainingView> LessonTrainingScene::addPhraselink(std::vector<Phrases> pairs,
                                                                bool shuffle) {
    return addCard(ZintraPhraseLink::create(pairs, shuffle));
}

engine::RefPtr<TrainingView> LessonTrainingScene::addCard(engine::RefPtr<TrainingView> card) {
    if (card) {
        addToScroll(card);
    }
    return card;
}

void LessonTrainingScene::addToScroll(const engine::RefPtr<TrainingView>& card) {
    card->setPosition(0, 0);
    scroll->addChild(card);
    card->setObserver(this);
    notifyChangeScrollSize();
}

void LessonTrainingScene::notifyChangeScrollSize() {
    if (!scroll) {
        return;
    }
    engine::Size inner = scroll->getContentSize();
    for (const auto& child : scroll->getInnerContainer()->getChildren()) {
        inner.height = std::max(inner.height, child->getContentSize().height);
    }
    if (inner.height != scroll->getInnerContainerSize().height) {
        scroll->setInnerContainerSize(inner);
    }
    for (const auto& child : scroll->getInnerContainer()->getChildren()) {
        child->setPosition(0, inner.height - child->getContentSize().height);
    }
}

void LessonTrainingScene::trainingDone(bool noError) {
    if (kovo) {
        kovo->speek();
    }
    createAlphaLayoutNextTraining(noError);
}

void LessonTrainingScene::createAlphaLayoutNextTraining(bool noError) {
    removeAlphaLayoutNextTraining();
    nextOverlay = engine::Layout::create();
    nextOverlay->setContentSize(getContentSize());
    nextOverlay->setTouchEnabled(true);
    nextOverlay->setSwallowTouches(true);
    onTouchEnd(*nextOverlay, [this, noError] {
        AudioPlayer::releaseAll();
        trainingDoneAfterAutoreplay(noError);
    });
    addChild(nextOverlay, kOverlayZ);
}

void LessonTrainingScene::removeAlphaLayoutNextTraining() {
    if (nextOverlay) {
        nextOverlay->removeFromParent();
        nextOverlay = nullptr;
    }
}

void LessonTrainingScene::trainingDoneAfterAutoreplay(bool noError) {
    removeAlphaLayoutNextTraining();
    if (finished || itemCounted || itemIndex >= itemCount()) {
        return;
    }
    // The item's errors and index, and after the last item the knowledge's end and the
    // results, are stored together: a kill leaves the run before this item or after it.
    engine::SettingsBatch batch;
    itemCounted = true;
    if (progress) {
        if (mode == 0 || noError) {
            progress->addCorrect();
        } else {
            progress->addWrong();
        }
    }
    if (kovo) {
        if (noError) {
            kovo->correct();
        } else {
            kovo->incorrect();
        }
    }
    if (!noError && mode != 0) {
        ++errors;
        storeInt("_errors", errors);
    }
    ++itemIndex;
    storeInt("_index", itemIndex);
    showTraining();
}

void LessonTrainingScene::skip() {
    trainingDoneAfterAutoreplay(true);
}

void LessonTrainingScene::finishList() {
    if (finished) {
        return;
    }
    finished = true;
    // The result is queued (its own file, written at once) before the batch commits the
    // knowledge as passed: a kill between the two repeats the knowledge, never loses it.
    engine::SettingsBatch batch;
    const int knowledgeCount = static_cast<int>(lesson.knowledges.size());
    int next = knowledgeIndex + 1;
    if (next < 0 || next >= knowledgeCount) {
        next = 0;
    }
    LessonHelper::setCurrentKnowledgeIndex(courseKey, lessonId, next);
    LessonHelper::setKnowledgeIndex(courseKey, lessonId, next != 0 ? next : knowledgeCount);
    if (kovo) {
        kovo->correct();
    }
    LessonHelper::synchLessonProgress(knowledge.id, LessonEndView::rankOf(errors, itemCount()));
    if (mode == 0) {
        continueButton = ZintraButton::create("Продолжить обучение");
        if (continueButton) {
            continueButton->setContentSize(
                {getContentSize().width - 200, continueButton->getContentSize().height});
            continueButton->setAnchorPoint({0.5f, 0});
            continueButton->setPosition(getContentSize().width / 2, 100);
            onTouchEnd(*continueButton,
                       [] { SceneManager::replaceScene(SceneType::LessonVideoScene); });
            addChild(continueButton, kContinueZ);
        }
        return;
    }
    if (auto results = LessonEndView::create()) {
        results->setErrors(errors, itemCount());
        SceneManager::showPopup(results);
    }
}

void LessonTrainingScene::openFeedback() {
    if (FeedbackView::isShown()) {
        return;  // one form at a time
    }
    auto view = FeedbackView::create(SceneType::FeedbackView);
    if (!view) {
        return;
    }
    // The card's video hides under the form and comes back as it was.
    bool wasPlaying = false;
    if (currentCard) {
        wasPlaying = currentCard->isVideoPlaying();
        currentCard->pauseVideo();
        currentCard->setVideoVisible(false);
    }
    view->isFromTraining = true;
    view->testIndex = itemIndex;
    view->atomId = knowledge.id;
    engine::WeakPtr<TrainingView> card(currentCard.get());
    view->close_callback = [card, wasPlaying] {
        if (auto shown = card.lock()) {
            shown->setVideoVisible(true);
            if (wasPlaying) {
                shown->playVideo();
            }
        }
    };
    SceneManager::showSceneFromBottom(view, 1);
}

void LessonTrainingScene::back() {
    TeacherBaseScene::back();
    SceneManager::replaceScene(SceneType::LessonVideoScene);
}

void LessonTrainingScene::applicationDidEnterBackground() {
    if (currentCard) {
        currentCard->pauseVideo();
    }
}

void LessonTrainingScene::applicationWillEnterForeground() {
    if (currentCard) {
        currentCard->restartVideo();
    }
}
