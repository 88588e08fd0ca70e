#pragma once

#include <string>
#include <variant>
#include <vector>

#include "api/ContentRecords.h"
#include "training/ExerciseRecords.h"

// The card that shows an exercise item.
enum class TrainingCardKind {
    None,        // nothing to show
    ButtonList,  // Zintra: assembly or choice
    Select,      // SelectText
    Translate,   // TextTranslate
    PhraseLink,  // PhraseList
    Listening,   // Listening
};

// What became of an item.
enum class TrainingItemStatus {
    Card,         // read; its card shows it
    Unreadable,   // `data` is not JSON (or empty)
    UnknownType,  // `type` names no format
};

// The pairs of a matching item and whether their rows are shuffled.
struct PhraseList {
    std::vector<Phrases> pairs;
    bool shuffle = false;
};

using TrainingRecord =
    std::variant<std::monostate, Zintra, SelectText, TextTranslate, PhraseList, Listening>;

// One exercise item as read: its record, the card that shows it, and whether the item's
// question sound may play with it (not for a "select" item whose content is a video).
struct TrainingItemContent {
    TrainingItemStatus status = TrainingItemStatus::Unreadable;
    TrainingCardKind card = TrainingCardKind::None;
    TrainingRecord record;
    bool playsQuestionSound = true;
};

// Reads one item by the wire formats of the exercise types. Lenient throughout: a member of
// another kind reads as empty text, an empty list, 0 or false; a value that is not an object
// (the item, an answer, a "right" element, "content") reads as an empty object. Never fails
// part-way. Pure; any thread (the training screen and the course checker both call it).
TrainingItemContent readTrainingItem(const LessonKnowledgeTest& item);

// Whether a learner can be shown the item and finish it: its data reads, its type names a card,
// and that card can be finished (an assembly needs a word and no sound among its words; a
// choice a right option, the right options being all sounds or all tiles; a phrase a gap after
// one of its pieces and a word for every such gap; a translation an accepted answer that is
// more than spaces; matching a pair with both sides, or, when no pair has a left side, a
// right-hand text; listening its button or a right word).
// The one rule for every place that offers items to a learner or an author: a graded run
// leaves every other item out of its count, an ordinary run passes it as answered, and the
// course checker reports it. Pure; any thread.
bool canShowTrainingItem(const TrainingItemContent& content);
// The same for an item not read yet.
bool canShowTrainingItem(const LessonKnowledgeTest& item);
