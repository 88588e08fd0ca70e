#include "lesson/KnowledgeWordPopup.h"

#include "api/ApiManager.h"
#include "ui/NodeUtils.h"
#include "ui/UiMetrics.h"

namespace {

// The panel is empty while the word loads, so the no-network block gets a height of its own
// that holds its title, message and retry picture.
constexpr float kDisconnectHeight = 700;

}  // namespace

engine::RefPtr<KnowledgeWordPopup> KnowledgeWordPopup::create() {
    auto popup = engine::adoptRef(new KnowledgeWordPopup());
    return popup->init() ? popup : nullptr;
}

void KnowledgeWordPopup::initUI() {
    WordPopup::initUI();
    runBackAnimation();
}

void KnowledgeWordPopup::initWordContent(int lessonId, const std::string& word) {
    lessonId_ = lessonId;
    word_ = word;
    startDownload();
}

void KnowledgeWordPopup::startDownload() {
    showLoader();
    // The request holds the popup; a reply after it closed or left the tree does nothing.
    engine::RefPtr<KnowledgeWordPopup> self(this);
    auto stillShown = [self] { return self->getParent() != nullptr && !self->isClosing(); };
    ApiManager::getInstance()->requestKnowledgeWord(
        word_,
        [self, stillShown](const KnowledgeWord& word) {
            if (stillShown()) {
                self->removeLoader();
                self->showWordContent(word);
            }
        },
        [self, stillShown] {
            if (stillShown()) {
                self->removeLoader();
                self->showDisconnect();
            }
        });
}

void KnowledgeWordPopup::showWordContent(const KnowledgeWord& word) {
    // An unknown word comes back without its English form: the tapped one is shown instead.
    buildWordContent(lessonId_, word.word_en.empty() ? word_ : word.word_en, word.word_ru,
                     word.fast, word.slow);
}

void KnowledgeWordPopup::showDisconnect() {
    content->removeAllChildren();
    const float width = content->getContentSize().width;
    const float height = kDisconnectHeight * UiMetrics::getScaledpi();
    content->setContentSize({width, height});
    engine::WeakPtr<KnowledgeWordPopup> weak(this);
    auto block = NodeUtils::createDisconnectLayout({width, height},
                                                   [weak] {
                                                       if (auto popup = weak.lock()) {
                                                           popup->startDownload();
                                                       }
                                                   },
                                                   true, {0, 0, 0}, {100, 100, 100}, {5, 170, 239});
    if (block) {
        block->setAnchorPoint({0, 0});
        block->setPosition(0, 0);
        content->addChild(block);
    }
    runContentAnimation();
}
