/*
 * Turns the JSON of one exercise item into a typed record and judges whether a learner can finish
 * it. readTrainingItem parses the item's data, and readByType picks a reader by the type string
 * and stores its record together with the kind of card that shows it. The readers share a few
 * lenient accessors, so a missing or mistyped member becomes an empty value instead of an error.
 * canShowTrainingItem then visits the stored record and applies the `finishable` overload for its
 * type. A new record type therefore needs a reader, a branch in readByType and an overload of its
 * own.
 */
#include "training/TrainingItemReader.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "api/JsonRead.h"

namespace {

using rapidjson::Value;

// Built once and handed out by reference, so that at() can return a reference that stays valid
// after it returns.
const Value& emptyObject() {
    static const Value empty(rapidjson::kObjectType);
    return empty;
}

// The member `key`, or an empty object when `object` is not an object or lacks it: every read
// below goes through here, so a value of another kind never stops the reading.
const Value& at(const Value& object, const char* key) {
    const Value* found = api_json::member(object, key);
    return found != nullptr ? *found : emptyObject();
}

bool has(const Value& object, const char* key) {
    return api_json::member(object, key) != nullptr;
}

std::string asString(const Value& value) {
    // The length is passed along, so text with a zero character inside is copied whole.
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength())
                            : std::string();
}

std::string stringOf(const Value& object, const char* key) {
    return asString(at(object, key));
}

// The elements of the member `key` when it is an array; no elements otherwise.
rapidjson::Value::ConstArray listOf(const Value& object, const char* key) {
    // Static because the returned view refers to this array and is used after the function has
    // returned.
    static const Value emptyArray(rapidjson::kArrayType);
    const Value& value = at(object, key);
    return (value.IsArray() ? value : emptyArray).GetArray();
}

// The result is as long as the source list: an element that is not a string becomes an empty
// string instead of being dropped.
std::vector<std::string> stringsOf(const Value& object, const char* key) {
    std::vector<std::string> out;
    for (const Value& element : listOf(object, key)) {
        out.push_back(asString(element));
    }
    return out;
}

// Passes the JSON literal true alone; the number 1 and the text "true" both read as false.
bool isTrue(const Value& value) {
    return value.IsBool() && value.GetBool();
}

// Passes the integer 1 alone; true, "1" and 1.0 all read as false.
bool isOne(const Value& value) {
    return value.IsInt64() && value.GetInt64() == 1;
}

// The "content" object: one medium added to the card, into the first of the four fields for
// "TEXT", the second for "IMG", the third for "VIDEO" and the fourth for "AUDIO".
struct ContentFields {
    // These refer to fields of the record being filled, so readContent writes straight into it and
    // the record must outlive this object.
    std::string& text;
    std::string& image;
    std::string& video;
    std::string& sound;
};

// Returns the content type read ("" when D has no "content").
std::string readContent(const Value& d, const ContentFields& fields) {
    if (!has(d, "content")) {
        return "";
    }
    const Value& content = at(d, "content");
    const std::string type = stringOf(content, "type");
    // At most one field is written, and it is overwritten even when the inner member is missing
    // and reads as empty. An unknown type leaves all four as they were, but is still returned to
    // the caller.
    if (type == "TEXT") {
        fields.text = stringOf(content, "content");
    } else if (type == "IMG") {
        fields.image = stringOf(content, "full_url");
    } else if (type == "VIDEO") {
        fields.video = stringOf(content, "full_url");
    } else if (type == "AUDIO") {
        fields.sound = stringOf(content, "voice_url");
    }
    return type;
}

// An absent key leaves `out` as it was, where a plain stringOf would replace it with empty text.
void readIfPresent(const Value& d, const char* key, std::string& out) {
    if (has(d, key)) {
        out = stringOf(d, key);
    }
}

// The options of a choice as they are read: right options end up first, in reverse order of
// their appearance, then the wrong ones in order.
struct ChoiceOptions {
    std::vector<std::string> right;
    std::vector<std::string> rightVoices;
    // Filled by readMediaChoice itself, one per right option, and for sound options alone; in the
    // other choices it stays empty.
    std::vector<std::string> rightImages;
    std::vector<std::string> wrong;

    // A right option and its voice are pushed together, so they share an index. The voice passed
    // with a wrong option is dropped.
    void add(bool isRight, std::string option, std::string rightVoice) {
        if (isRight) {
            right.push_back(std::move(option));
            rightVoices.push_back(std::move(rightVoice));
        } else {
            wrong.push_back(std::move(option));
        }
    }
    // The three lists of right options are reversed alike, so their indexes still agree. Options
    // read as right A, wrong C, right B give the answers B, A, C with a rightCount of 2. The first
    // rightCount answers are thus the right ones, which `finishable` relies on.
    void into(Zintra& z) {
        z.isChoice = true;
        z.rightCount = static_cast<int>(right.size());
        z.answers.assign(right.rbegin(), right.rend());
        z.answers.insert(z.answers.end(), wrong.begin(), wrong.end());
        z.rightVoices.assign(rightVoices.rbegin(), rightVoices.rend());
        z.answerImages.assign(rightImages.rbegin(), rightImages.rend());
    }
};

Zintra readAssembly(const Value& d, bool withPicture) {
    Zintra z;
    z.answers = stringsOf(d, "phrase");
    z.voice = stringOf(d, "voice_url");
    // The picture form ends here: its "translate" and "content" members are not read.
    if (withPicture) {
        z.image = stringOf(d, "image_url");
        return z;
    }
    readIfPresent(d, "translate", z.text);
    // Comes after the translation, so a "TEXT" content replaces it, while any other content leaves
    // it and fills its own field.
    readContent(d, {z.text, z.image, z.video, z.sound});
    return z;
}

// "select_sound_img" (sound options, each right one with its picture) and "listening_img"
// (picture options); "is_right" must be the literal true.
Zintra readMediaChoice(const Value& d, bool soundOptions) {
    Zintra z;
    ChoiceOptions options;
    // With sound options the answer's own "voice_url" is the option itself, so in both forms the
    // voice stored for a right answer is the one of the item.
    const std::string itemVoice = stringOf(d, "voice_url");
    for (const Value& answer : listOf(d, "answers")) {
        const bool right = isTrue(at(answer, "is_right"));
        options.add(right, stringOf(answer, soundOptions ? "voice_url" : "image_url"), itemVoice);
        if (right && soundOptions) {
            options.rightImages.push_back(stringOf(answer, "image_url"));
        }
    }
    options.into(z);
    // The question is the item's picture when the options are sounds, and the item's voice when
    // the options are pictures.
    if (soundOptions) {
        z.image = stringOf(d, "image_url");
    } else {
        z.sound = z.voice = itemVoice;
    }
    return z;
}

// Text options; "is_right" must be the integer 1.
Zintra readTextChoice(const Value& d) {
    Zintra z;
    ChoiceOptions options;
    for (const Value& answer : listOf(d, "answers")) {
        options.add(isOne(at(answer, "is_right")), stringOf(answer, "text"),
                    stringOf(answer, "voice_url"));
    }
    options.into(z);
    z.clues = stringsOf(d, "clues");
    return z;
}

SelectText readSelectText(const Value& d) {
    SelectText s;
    const Value& phrase = at(d, "phrase");
    // A phrase of fewer than two elements is read as none: both lists stay empty and `finishable`
    // refuses the item.
    if (phrase.IsArray() && phrase.Size() >= 2) {
        for (const Value& element : phrase.GetArray()) {
            // Pieces of text and word lists are told apart by kind, not by position. ["I", ["am",
            // "is"], "here"] gives the pieces "I" and "here" and one choice of two words. An
            // element of another kind is skipped.
            if (element.IsString()) {
                s.textParts.push_back(asString(element));
            } else if (element.IsArray()) {
                std::vector<std::string> words;
                for (const Value& word : element.GetArray()) {
                    words.push_back(asString(word));
                }
                s.choices.push_back(std::move(words));
            }
        }
    }
    readIfPresent(d, "translate", s.translate);
    s.voice = stringOf(d, "voice_url");
    readContent(d, {s.text, s.image, s.video, s.sound});
    return s;
}

// Appends to both lists for each element, so an answer and its voice keep the same index even when
// one of them is missing. It can be called for several keys in turn.
void addRightAnswers(TextTranslate& t, const Value& d, const char* key) {
    for (const Value& right : listOf(d, key)) {
        t.rightAnswers.push_back(stringOf(right, "text"));
        t.rightVoices.push_back(stringOf(right, "voice_url"));
    }
}

TextTranslate readTranslation(const Value& d, const std::string& itemVoice) {
    TextTranslate t;
    t.clues = stringsOf(d, "clues");
    // Answers may come under either key; when both are there the lists are joined, those of
    // "right" first.
    addRightAnswers(t, d, "right");
    addRightAnswers(t, d, "answers");
    readIfPresent(d, "text_to_translate", t.text);
    readIfPresent(d, "image_url", t.image);
    readIfPresent(d, "video_url", t.video);
    if (has(d, "voice_phrases")) {
        const Value& phrases = at(d, "voice_phrases");
        // An array gives its first element; anything else is read as if it were the phrase itself.
        // An empty array takes the second way and yields empty text, so the item's voice is used
        // below.
        const Value& first = phrases.IsArray() && !phrases.Empty() ? phrases[0] : phrases;
        t.sound = stringOf(first, "voice_url");
    }
    if (t.sound.empty()) {
        t.sound = itemVoice;
    }
    return t;
}

// Deletes the formatting tags of an "input" text; opening anchors (with attributes) stay.
void stripInputTags(std::string& text) {
    static constexpr std::array<std::string_view, 11> kTags = {
        "<br>", "<strong>", "</strong>", "<em>", "</em>", "</a>",
        "<h3>", "</h3>",    "<cut>",     "<p>",  "</p>"};
    bool removed = true;
    // Passes repeat until one removes nothing, because deleting a tag can join the text around it
    // into another. In "<<p>br>" the search for "<br>" finds nothing, then "<p>" goes and leaves
    // "<br>" for the next pass. Each removal shortens the text, so the loop ends.
    while (removed) {
        removed = false;
        for (std::string_view tag : kTags) {
            // The search resumes at the same position, since the text after the deleted tag has
            // moved up to it.
            for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
                text.erase(at, tag.size());
                removed = true;
            }
        }
    }
}

// Takes its answers from "right" alone and, unlike readTranslation, does not fall back on the
// item's voice when there is no sound.
TextTranslate readInput(const Value& d) {
    TextTranslate t;
    t.clues = stringsOf(d, "clues");
    addRightAnswers(t, d, "right");
    readContent(d, {t.text, t.image, t.video, t.sound});
    // Must follow readContent, which is what fills the text.
    stripInputTags(t.text);
    return t;
}

// Chooses which members of an element become the left side, the right side and the voice of its
// pair.
enum class PairFormat { SelectSound, PhrasesLink, PhraseImgLink };

PhraseList readPairs(const Value& d, PairFormat format) {
    PhraseList list;
    list.shuffle = format != PairFormat::PhrasesLink;
    // Here the item's data is itself the array, not an object with a list in it. Other data gives
    // no pairs, which `finishable` refuses.
    if (!d.IsArray()) {
        return list;
    }
    for (const Value& e : d.GetArray()) {
        Phrases p;
        switch (format) {
            case PairFormat::SelectSound:
                p.second = stringOf(e, "word");
                if (has(e, "voice_url")) {
                    // The sound's address serves as the left side too; without it the left side
                    // stays empty.
                    p.first = p.voice = stringOf(e, "voice_url");
                }
                break;
            case PairFormat::PhrasesLink:
                p.first = stringOf(e, "first");
                p.second = stringOf(e, "second");
                readIfPresent(e, "voice_url", p.voice);
                break;
            case PairFormat::PhraseImgLink:
                p.second = stringOf(e, "phrase");
                // The picture's address is the left side of the pair, and the phrase is the right
                // one.
                readIfPresent(e, "image_url", p.first);
                readIfPresent(e, "voice_url", p.voice);
                break;
        }
        list.pairs.push_back(std::move(p));
    }
    return list;
}

// "wrong", "right" and "voice_phrases" may each come as an array or as an object. An object is
// read in the order of its members and their keys are ignored.
Listening readListening(const Value& d) {
    Listening l;
    const Value& wrong = at(d, "wrong");
    if (wrong.IsArray()) {
        l.wrongAnswers = stringsOf(d, "wrong");
    } else if (wrong.IsObject()) {
        for (const auto& m : wrong.GetObject()) {
            // Members of an object that are not strings are skipped, whereas the array form above
            // turns such elements into empty answers.
            if (m.value.IsString()) {
                l.wrongAnswers.push_back(asString(m.value));
            }
        }
    }
    const Value& right = at(d, "right");
    if (right.IsArray()) {
        for (const Value& r : right.GetArray()) {
            l.rightAnswers.push_back(stringOf(r, "text"));
            l.rightVoices.push_back(stringOf(r, "voice_url"));
        }
    } else if (right.IsObject()) {
        for (const auto& m : right.GetObject()) {
            // A word without a sound gets an empty one, so that no word plays another's.
            if (at(m.value, "text").IsString()) {
                l.rightAnswers.push_back(stringOf(m.value, "text"));
                l.rightVoices.push_back(stringOf(m.value, "voice_url"));
            }
        }
    }
    const Value& phrases = at(d, "voice_phrases");
    auto addPhrase = [&l](const Value& p) {
        l.phrases.push_back(stringOf(p, "phrase"));
        l.phraseVoices.push_back(stringOf(p, "voice_url"));
    };
    if (phrases.IsArray()) {
        for (const Value& p : phrases.GetArray()) {
            addPhrase(p);
        }
    } else if (phrases.IsObject()) {
        for (const auto& m : phrases.GetObject()) {
            // Skips members that are not objects; in the array form such an element adds a phrase
            // with empty text and voice.
            if (m.value.IsObject()) {
                addPhrase(m.value);
            }
        }
    }
    // With the button the item can be finished even without a right word.
    l.withButton = isTrue(at(d, "with_button"));
    readContent(d, {l.text, l.image, l.video, l.sound});
    return l;
}

void readByType(const LessonKnowledgeTest& item, const Value& d, TrainingItemContent& out) {
    const std::string& type = item.type;
    // Sets the card kind and its record together, so that the two always match. When no branch
    // below calls it, the card stays None and readTrainingItem reports an unknown type.
    auto take = [&out](TrainingCardKind card, TrainingRecord record) {
        out.card = card;
        out.record = std::move(record);
    };
    if (type == "zintras" || type == "zintras_img") {
        take(TrainingCardKind::ButtonList, readAssembly(d, type == "zintras_img"));
    } else if (type == "select_sound_img" || type == "listening_img") {
        take(TrainingCardKind::ButtonList, readMediaChoice(d, type == "select_sound_img"));
    } else if (type == "select_text") {
        take(TrainingCardKind::Select, readSelectText(d));
    } else if (type == "translate_select" || type == "communication_select") {
        Zintra z = readTextChoice(d);
        readIfPresent(d, "text_to_translate", z.text);
        readIfPresent(d, "image_url", z.image);
        readIfPresent(d, "video_url", z.video);
        // The question's sound is a field of the item itself, not a member of its JSON data.
        z.sound = item.voice_url;
        take(TrainingCardKind::ButtonList, std::move(z));
    } else if (type == "translate_text" || type == "sentence_img" || type == "communication" ||
               type == "listening_text") {
        take(TrainingCardKind::Translate, readTranslation(d, item.voice_url));
    } else if (type == "select_sound") {
        take(TrainingCardKind::PhraseLink, readPairs(d, PairFormat::SelectSound));
    } else if (type == "phrases_link") {
        take(TrainingCardKind::PhraseLink, readPairs(d, PairFormat::PhrasesLink));
    } else if (type == "phrase_img_link") {
        take(TrainingCardKind::PhraseLink, readPairs(d, PairFormat::PhraseImgLink));
    } else if (type == "listening") {
        take(TrainingCardKind::Listening, readListening(d));
    } else if (type == "select") {
        Zintra z = readTextChoice(d);
        // Fills the question and notes its kind in one step, which must happen before `z` is moved
        // away. A "VIDEO" content turns the question sound off; any other type, or no content,
        // leaves it on.
        out.playsQuestionSound = readContent(d, {z.text, z.image, z.video, z.sound}) != "VIDEO";
        take(TrainingCardKind::ButtonList, std::move(z));
    } else if (type == "input") {
        take(TrainingCardKind::Translate, readInput(d));
    }
}

// Looks for the extension anywhere in the option, so an address with parameters after ".m4a"
// counts as a sound too.
bool isSound(const std::string& option) {
    return option.find(".m4a") != std::string::npos;
}

bool finishable(const Zintra& z) {
    if (!z.isChoice) {
        if (z.answers.empty()) {
            return false;
        }
        for (const std::string& word : z.answers) {
            if (isSound(word)) {
                return false;
            }
        }
        return true;
    }
    // Also guards the indexing below, since a content handed to canShowTrainingItem need not come
    // from the readers here.
    if (z.rightCount < 1 || static_cast<size_t>(z.rightCount) > z.answers.size()) {
        return false;
    }
    const bool firstIsSound = isSound(z.answers[0]);
    // Wrong options are not compared. Two right options "a.m4a" and "cat" fail, while a single
    // right "cat" beside a wrong "a.m4a" passes.
    for (int i = 1; i < z.rightCount; ++i) {
        if (isSound(z.answers[static_cast<size_t>(i)]) != firstIsSound) {
            return false;
        }
    }
    return true;
}

// Only the gaps that follow a piece get a slot; each of those needs a word.
bool finishable(const SelectText& s) {
    // With 2 pieces and 3 word lists the first 2 lists are checked, so an empty third one does no
    // harm.
    const size_t shown = std::min(s.choices.size(), s.textParts.size());
    if (shown == 0) {
        return false;
    }
    return std::none_of(s.choices.begin(), s.choices.begin() + static_cast<long>(shown),
                        [](const std::vector<std::string>& words) { return words.empty(); });
}

// An accepted answer of nothing but spaces can never be typed.
bool finishable(const TextTranslate& t) {
    return std::any_of(t.rightAnswers.begin(), t.rightAnswers.end(), [](const std::string& a) {
        return a.find_first_not_of(" \t\r\n") != std::string::npos;
    });
}

// A pair with both sides is one that can really be matched. Without any left side the card
// shows the right-hand texts as buttons to go through, which needs one of them.
bool finishable(const PhraseList& list) {
    const auto& pairs = list.pairs;
    const bool anyLeft =
        std::any_of(pairs.begin(), pairs.end(), [](const Phrases& p) { return !p.first.empty(); });
    // The pairs ("", "b") and ("a", "") fail together: a left side exists, yet no pair has both.
    // The pair ("", "b") alone passes.
    return std::any_of(pairs.begin(), pairs.end(), [anyLeft](const Phrases& p) {
        return !p.second.empty() && (!p.first.empty() || !anyLeft);
    });
}

bool finishable(const Listening& l) {
    return l.withButton || !l.rightAnswers.empty();
}

// Lets std::visit cover the variant when it holds no record.
bool finishable(const std::monostate&) {
    return false;
}

}  // namespace

TrainingItemContent readTrainingItem(const LessonKnowledgeTest& item) {
    TrainingItemContent out;
    rapidjson::Document d;
    if (item.data.empty() || !api_json::parseDocument(item.data, d)) {
        out.status = TrainingItemStatus::Unreadable;
        return out;
    }
    // The readers copy text into the record, so nothing in `out` refers to `d` after the return.
    readByType(item, d, out);
    if (out.card == TrainingCardKind::None) {
        out.status = TrainingItemStatus::UnknownType;
    } else {
        out.status = TrainingItemStatus::Card;
    }
    return out;
}

bool canShowTrainingItem(const TrainingItemContent& content) {
    if (content.status != TrainingItemStatus::Card) {
        return false;
    }
    return std::visit([](const auto& record) { return finishable(record); }, content.record);
}

// Parses the whole item just to judge it; a caller that already holds the content spares that with
// the other overload.
bool canShowTrainingItem(const LessonKnowledgeTest& item) {
    return canShowTrainingItem(readTrainingItem(item));
}
