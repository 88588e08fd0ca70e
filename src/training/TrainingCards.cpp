/*
 * Makes the training card for an item already read, and holds the lesson id that applies while
 * cards are made. The id is one file-wide value, set and put back by CardLessonScope.
 */
#include "training/TrainingCards.h"

#include "training/ZintraButtonList.h"
#include "training/ZintraListening.h"
#include "training/ZintraPhraseLink.h"
#include "training/ZintraSelect.h"
#include "training/ZintraTranslateText.h"

namespace {

int scopedLesson = -1;

}  // namespace

engine::RefPtr<TrainingView> makeTrainingCard(const TrainingItemContent& content) {
    // The kind and the record type must agree, since std::get throws when the variant holds
    // another type.
    switch (content.card) {
        case TrainingCardKind::ButtonList:
            return ZintraButtonList::create(std::get<Zintra>(content.record));
        case TrainingCardKind::Select:
            return ZintraSelect::create(std::get<SelectText>(content.record));
        case TrainingCardKind::Listening:
            return ZintraListening::create(std::get<Listening>(content.record));
        case TrainingCardKind::Translate:
            return ZintraTranslateText::create(std::get<TextTranslate>(content.record));
        case TrainingCardKind::PhraseLink: {
            const auto& list = std::get<PhraseList>(content.record);
            return ZintraPhraseLink::create(list.pairs, list.shuffle);
        }
        case TrainingCardKind::None:
            break;
    }
    // The kind None gives null, so callers must check the result.
    return nullptr;
}

// Scopes nest: inside one for lesson 3, a scope for 7 makes lesson() return 7, then 3 again once
// it ends. Outside any scope it is -1.
CardLessonScope::CardLessonScope(int lessonId) : previous_(scopedLesson) {
    scopedLesson = lessonId;
}

CardLessonScope::~CardLessonScope() {
    scopedLesson = previous_;
}

int CardLessonScope::lesson() {
    return scopedLesson;
}
