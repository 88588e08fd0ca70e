/*
 * Lays out the whole phrase with its gaps at once, then offers the words one gap at a time.
 * initWithSelect queues the slots in gapSlots, whose front is the open gap, while answers holds
 * that one slot alone. touchended drops the front and either finishes the card or opens the next
 * gap through showChoices, so gapSlots, answers and filledCount have to advance together.
 */
#include "training/ZintraSelect.h"

#include <algorithm>

namespace {

const std::string& firstWord(const std::vector<std::string>& words) {
    // The function returns a reference, so the empty result has to be a static object that
    // outlives the call.
    static const std::string none;
    return words.empty() ? none : words.front();
}

}  // namespace

engine::RefPtr<ZintraSelect> ZintraSelect::create(const SelectText& record) {
    engine::RefPtr<ZintraSelect> card = engine::adoptRef(new ZintraSelect());
    if (!card->init()) {
        return nullptr;
    }
    return card->initWithSelect(record) ? card : nullptr;
}

bool ZintraSelect::initWithSelect(const SelectText& select) {
    record = select;
    countsWrong = true;
    addMedia(record.sound, record.image, record.video);
    if (!record.translate.empty() && record.translate != " ") {
        AddTopNode(createMarkupLabel(record.translate, cardTextSize()));
        AddLine();
    }
    for (size_t i = 0; i < record.textParts.size(); ++i) {
        // An empty piece adds no text, yet the gap that follows it still gets its slot.
        if (!record.textParts[i].empty()) {
            addString(record.textParts[i]);
        }
        if (i < record.choices.size()) {
            addAnswer(firstWord(record.choices[i]));
        }
    }
    gapCount = static_cast<int>(gapSlots.size());
    if (!gapSlots.empty()) {
        answers = {gapSlots.front()};
        showChoices(0, false);
    }
    return true;
}

void ZintraSelect::addAnswer(const std::string& word) {
    if (ZintraAnswerSprite* slot = addSlot(word)) {
        gapSlots.emplace_back(slot);
    }
    answers.clear();  // only the open gap is in the slot list
}

engine::RefPtr<ZintraSpriteDrag> ZintraSelect::addButton(const std::string& word) {
    auto tile = addWordTile(word, "");
    if (tile) {
        AddBottomNode(tile);
    }
    return tile;
}

void ZintraSelect::showChoices(size_t gap, bool arriving) {
    // A copy is shuffled because the right word is known only by its first place in the list;
    // currentWord is read before that place is lost.
    std::vector<std::string> words = record.choices[gap];
    currentWord = firstWord(words);
    std::shuffle(words.begin(), words.end(), randomEngine());
    for (const std::string& word : words) {
        auto tile = addButton(word);
        if (tile && arriving) {
            tile->unflip();
        }
    }
}

void ZintraSelect::touchended() {
    ++filledCount;
    if (!gapSlots.empty()) {
        gapSlots.erase(gapSlots.begin());
    }
    answers.clear();
    // Returning here leaves the tiles of the last set in place; clearTiles runs only between gaps.
    if (filledCount >= gapCount || gapSlots.empty()) {
        trainingDone(record.voice);
        return;
    }
    answers = {gapSlots.front()};
    clearTiles();
    // filledCount doubles as the index of the next word list: after the first gap it is 1, so
    // choices[1] is shown.
    showChoices(static_cast<size_t>(filledCount), true);
}
