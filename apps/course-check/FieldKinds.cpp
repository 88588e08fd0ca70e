/*
 * Compares raw JSON records with the kinds of value the app's readers accept and returns each
 * mismatch as a field path and a problem. Tables of rules go to one checking function, and small
 * helpers descend into arrays and nested objects, extending the path as they go. Exercise items
 * are routed by their type name to the checks for that format. All functions append to a fault
 * list owned by the public function that was called, so nothing is shared between calls. A member
 * that is absent or null is not a fault.
 */
#include "FieldKinds.h"

#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "api/JsonRead.h"

namespace {

using rapidjson::Value;
using Faults = std::vector<FieldFault>;

// What the app's readers take for a field (every other kind leaves the field's default).
enum class Kind {
    String,
    Int,          // an integer that fits 32 bits
    // Kept apart from Int only for the sign check in `check`; both are tested as the same kind.
    Length,       // as Int, and a length: below 0 is a fault too
    DigitString,  // a string read with atoi; one that is not a whole number is a fault too
    Bool,
    // RapidJSON stores 3 as an integer and 3.0 as a double, which is why the spelling matters.
    Fraction,  // a number written with a fraction or an exponent (3.0); 0 is the default anyway
    // Either spelling will do here, 3 as well as 3.0.
    Number,
};

struct Rule {
    const char* key;
    Kind kind;
};

// Keeps the rule tables below short, as most of their fields are strings.
constexpr Kind S = Kind::String;

// Each phrase fits into wrongKind's sentence "the app reads ... and ignores it". Length shares the
// wording of Int, because a negative length gets a message of its own in `check`.
const char* wanted(Kind kind) {
    switch (kind) {
        case Kind::String:
            return "a string";
        case Kind::Int:
        case Kind::Length:
            return "an integer";
        case Kind::DigitString:
            return "a string of digits";
        case Kind::Bool:
            return "true or false";
        case Kind::Fraction:
            return "a number written with a fraction (3.0, not 3)";
        case Kind::Number:
            return "a number";
    }
    return "?";
}

// Tests only the JSON kind. A DigitString passes here as soon as it is a string; its characters
// are examined in `check`. For Int and Length, 3.0 and 3000000000 both fail, the second because it
// does not fit 32 bits.
bool isKind(const Value& value, Kind kind) {
    switch (kind) {
        case Kind::String:
        case Kind::DigitString:
            return value.IsString();
        case Kind::Int:
        case Kind::Length:
            return value.IsInt();
        case Kind::Bool:
            return value.IsBool();
        case Kind::Fraction:
            // An integer 0 is let through since ignoring it leaves the same 0, while an integer 3
            // would be lost and is a fault.
            return value.IsDouble() || (value.IsInt64() && value.GetInt64() == 0);
        case Kind::Number:
            return value.IsNumber();
    }
    return false;
}

// The value as a fault names it; long strings are cut (at a letter's start).
std::string describe(const Value& value) {
    if (value.IsString()) {
        constexpr size_t kShown = 40;
        std::string text(value.GetString(), value.GetStringLength());
        if (text.size() > kShown) {
            size_t cut = kShown;
            // Bytes of the form 10xxxxxx continue a UTF-8 letter. If a two-byte letter occupies
            // bytes 39 and 40, the cut moves from 40 back to 39 and drops that letter whole.
            // text[cut] exists because the text is longer than the limit.
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            text = text.substr(0, cut) + "…";
        }
        return "the string \"" + text + "\"";
    }
    if (value.IsBool()) {
        return value.GetBool() ? "true" : "false";
    }
    if (value.IsArray()) {
        return "an array";
    }
    if (value.IsObject()) {
        return "an object";
    }
    // Numbers arrive here, the other kinds having been handled above. The two wordings let a
    // reader tell 3 from 3.0, which is the whole difference for a Fraction field.
    return (value.IsDouble() ? "the number " : "the integer ") + api_json::compactJson(value);
}

// Builds dotted paths: "config" and "MinVersion" give "config.MinVersion", and an empty `at` gives
// the bare key, so fields of the top record carry no leading dot.
std::string join(const std::string& at, std::string_view key) {
    return at.empty() ? std::string(key) : at + "." + std::string(key);
}

std::string indexed(const std::string& at, size_t index) {
    return at + "[" + std::to_string(index) + "]";
}

void fault(Faults& out, const std::string& path, const std::string& problem) {
    out.push_back({path, problem});
}

void wrongKind(Faults& out, const std::string& path, const Value& value, const char* want) {
    // A full problem text reads, for example, "is the integer 5; the app reads a string and
    // ignores it". The path is kept separately, so the caller can put its own prefix before it.
    fault(out, path, "is " + describe(value) + "; the app reads " + want + " and ignores it");
}

// The member `key` unless it is absent or null.
const Value* given(const Value& object, const char* key) {
    // Folding null into absent gives the checks a single test for "nothing there". It covers
    // members only; a null element inside an array still reaches the kind tests.
    const Value* value = api_json::member(object, key);
    return value == nullptr || value->IsNull() ? nullptr : value;
}

// Allows one leading sign. "-12" and "+7" pass; "", "-", " 12" and "12a" do not. The size
// comparison is what rejects a sign standing alone.
bool isWholeNumber(std::string_view text) {
    const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return text.size() > digits &&
           text.find_first_not_of("0123456789", digits) == std::string_view::npos;
}

// Applies each rule to one object, with at most one fault per field. Members without a rule are
// passed over without a word, so a field the app starts to read must be added to its table to be
// checked.
void check(const Value& object, std::initializer_list<Rule> rules, const std::string& at,
           Faults& out) {
    for (const Rule& rule : rules) {
        const Value* value = given(object, rule.key);
        if (value == nullptr) {
            continue;
        }
        const std::string path = join(at, rule.key);
        // The kind test must stay first: the branches after it call GetInt or GetString, which
        // RapidJSON permits only on a value of that kind.
        if (!isKind(*value, rule.kind)) {
            wrongKind(out, path, *value, wanted(rule.kind));
        } else if (rule.kind == Kind::Length && value->GetInt() < 0) {
            fault(out, path,
                  "is " + std::to_string(value->GetInt()) + "; a length is never below 0");
        } else if (rule.kind == Kind::DigitString && value->GetStringLength() > 0 &&
                   !isWholeNumber({value->GetString(), value->GetStringLength()})) {
            fault(out, path,
                  "is " + describe(*value) + ", not a whole number; the app reads it as " +
                      std::to_string(api_json::atoiSaturating(value->GetString())));
        }
    }
}

// A value that must be an object with these members.
void record(const Value& value, std::initializer_list<Rule> members, const std::string& path,
            Faults& out) {
    // For a single value that has to be an object, such as one element of a pair list. When it is
    // not, the fault names the value itself and its members are not examined.
    if (value.IsObject()) {
        check(value, members, path, out);
    } else {
        wrongKind(out, path, value, "an object");
    }
}

// The member `key` when it is an array; null (and a fault when it is of another kind) otherwise.
const Value* arrayMember(const Value& object, const char* key, const std::string& at, Faults& out) {
    const Value* value = given(object, key);
    // Null is returned both for a missing member and for one of the wrong kind. The fault is
    // already recorded in the second case, so callers can simply return.
    if (value != nullptr && !value->IsArray()) {
        wrongKind(out, join(at, key), *value, "an array");
        return nullptr;
    }
    return value;
}

// Calls `each(element, path)` with every element of the array member `key` that is an object;
// the other elements are faults (the app skips them).
template <typename Each>
void objects(const Value& object, const char* key, const std::string& at, Faults& out, Each each) {
    const Value* list = arrayMember(object, key, at, out);
    if (list == nullptr) {
        return;
    }
    // A wrong element does not end the loop; its neighbours are still checked. The paths handed on
    // look like "blocks[2]", ready for `check` to append a field to.
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
        const std::string path = indexed(join(at, key), i);
        if ((*list)[i].IsObject()) {
            each((*list)[i], path);
        } else {
            wrongKind(out, path, (*list)[i], "an object");
        }
    }
}

// Records whose own fields another function checks: only that each element is an object.
void recordList(const Value& object, const char* key, const std::string& at, Faults& out) {
    // The empty callback leaves the members alone. CourseWalk passes these elements one at a time
    // to the public function for their record, and checking them here as well would report each
    // fault twice.
    objects(object, key, at, out, [](const Value&, const std::string&) {});
}

// An array of strings (a list of words, clues, tiles).
void strings(const Value& object, const char* key, const std::string& at, Faults& out) {
    // Every element that is not a string gets its own fault, such as "clues[1]", null included.
    const Value* list = arrayMember(object, key, at, out);
    if (list == nullptr) {
        return;
    }
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
        if (!(*list)[i].IsString()) {
            wrongKind(out, indexed(join(at, key), i), (*list)[i], "a string");
        }
    }
}

// A list the reader takes either as an array or as the values of an object's members.
template <typename Each>
void arrayOrMembers(const Value& object, const char* key, const std::string& at, Faults& out,
                    Each each) {
    // Unlike `objects`, this does not test the elements, so the callback has to check their kind
    // itself. An element of an array is named "wrong[0]", one of an object "wrong.a" after its
    // member name.
    const Value* value = given(object, key);
    if (value == nullptr) {
        return;
    }
    const std::string path = join(at, key);
    if (value->IsArray()) {
        for (rapidjson::SizeType i = 0; i < value->Size(); ++i) {
            each((*value)[i], indexed(path, i));
        }
    } else if (value->IsObject()) {
        for (const auto& m : value->GetObject()) {
            each(m.value, join(path, {m.name.GetString(), m.name.GetStringLength()}));
        }
    } else {
        wrongKind(out, path, *value, "an array or an object");
    }
}

// The "content" object: one medium, named by its "type".
void content(const Value& item, const std::string& at, Faults& out) {
    const Value* value = given(item, "content");
    if (value == nullptr) {
        return;
    }
    const std::string path = join(at, "content");
    if (!value->IsObject()) {
        wrongKind(out, path, *value, "an object");
        return;
    }
    // A type that is not a string is reported by this call, which is why the test below can return
    // without adding a fault.
    check(*value, {{"type", S}}, path, out);
    const Value* type = given(*value, "type");
    if (type == nullptr || !type->IsString()) {
        return;
    }
    const std::string_view name(type->GetString(), type->GetStringLength());
    // Only the member that belongs to the named type is checked. An "IMG" with a faulty
    // "voice_url", for instance, gets no fault, because that field is not the one read for a
    // picture.
    if (name == "TEXT") {
        check(*value, {{"content", S}}, path, out);
    } else if (name == "IMG" || name == "VIDEO") {
        check(*value, {{"full_url", S}}, path, out);
    } else if (name == "AUDIO") {
        check(*value, {{"voice_url", S}}, path, out);
    } else {
        fault(
            out, join(path, "type"),
            "is " + describe(*type) +
                "; the app shows only \"TEXT\", \"IMG\", \"VIDEO\" or \"AUDIO\" and adds nothing");
    }
}

// Options with a text, right when "is_right" is the integer 1, and the choice's clues.
void textChoice(const Value& item, const std::string& at, Faults& out) {
    objects(item, "answers", at, out, [&out](const Value& answer, const std::string& path) {
        // Here "is_right" is an integer, while the picture formats in `item` want true or false.
        // The same key therefore needs different rules, and true is a fault in this table.
        check(answer, {{"is_right", Kind::Int}, {"text", S}, {"voice_url", S}}, path, out);
    });
    strings(item, "clues", at, out);
}

// Accepted answers: objects with a text and its sound.
void answers(const Value& item, const char* key, const std::string& at, Faults& out) {
    // The key is a parameter because formats keep these lists under "right", under "answers" or
    // under both.
    objects(item, key, at, out, [&out](const Value& answer, const std::string& path) {
        check(answer, {{"text", S}, {"voice_url", S}}, path, out);
    });
}

// A matching item: an array of pairs, each with these string members.
void pairs(const Value& item, std::initializer_list<Rule> members, const std::string& at,
           Faults& out) {
    // These items are arrays themselves, unlike the other formats, so the item's own path is
    // indexed directly. A path may read "data.phrases_link[0][1].first": the first item, its
    // second pair.
    if (!item.IsArray()) {
        wrongKind(out, at, item, "an array of pairs");
        return;
    }
    for (rapidjson::SizeType i = 0; i < item.Size(); ++i) {
        record(item[i], members, indexed(at, i), out);
    }
}

// All three lists may come as an array or as an object, so each callback does its own kind test,
// through `record` for the objects and directly for the plain words.
void listening(const Value& item, const std::string& at, Faults& out) {
    arrayOrMembers(item, "wrong", at, out, [&out](const Value& word, const std::string& path) {
        if (!word.IsString()) {
            wrongKind(out, path, word, "a string");
        }
    });
    arrayOrMembers(item, "right", at, out, [&out](const Value& right, const std::string& path) {
        record(right, {{"text", S}, {"voice_url", S}}, path, out);
    });
    arrayOrMembers(item, "voice_phrases", at, out,
                   [&out](const Value& phrase, const std::string& path) {
                       record(phrase, {{"phrase", S}, {"voice_url", S}}, path, out);
                   });
    check(item, {{"with_button", Kind::Bool}}, at, out);
    content(item, at, out);
}

// Serves the types that `item` does not name in a branch: "translate_text", "sentence_img",
// "communication" and "listening_text". Both "right" and "answers" are checked for each of them,
// as a list that is not there adds no fault.
void translation(const Value& item, const std::string& at, Faults& out) {
    strings(item, "clues", at, out);
    answers(item, "right", at, out);
    answers(item, "answers", at, out);
    check(item, {{"text_to_translate", S}, {"image_url", S}, {"video_url", S}}, at, out);
    // The sound is the first phrase's (or the object's own) "voice_url".
    if (const Value* phrases = given(item, "voice_phrases")) {
        const std::string path = join(at, "voice_phrases");
        // Only the first phrase is looked at, so a fault in a later one goes unmentioned. An empty
        // array matches none of the three branches and is accepted.
        if (phrases->IsArray() && !phrases->Empty()) {
            record((*phrases)[0], {{"voice_url", S}}, indexed(path, 0), out);
        } else if (phrases->IsObject()) {
            check(*phrases, {{"voice_url", S}}, path, out);
        } else if (!phrases->IsArray()) {
            wrongKind(out, path, *phrases, "an array or an object");
        }
    }
}

void selectText(const Value& item, const std::string& at, Faults& out) {
    if (const Value* phrase = arrayMember(item, "phrase", at, out)) {
        for (rapidjson::SizeType i = 0; i < phrase->Size(); ++i) {
            const Value& part = (*phrase)[i];
            const std::string path = indexed(join(at, "phrase"), i);
            // A phrase mixes strings with arrays of words, and either is fine. The second part's
            // first word, if it is a number, is named "phrase[1][0]".
            if (part.IsArray()) {
                for (rapidjson::SizeType w = 0; w < part.Size(); ++w) {
                    if (!part[w].IsString()) {
                        wrongKind(out, indexed(path, w), part[w], "a string");
                    }
                }
            } else if (!part.IsString()) {
                wrongKind(out, path, part, "a string or an array of words");
            }
        }
    }
    check(item, {{"translate", S}, {"voice_url", S}}, at, out);
    content(item, at, out);
}

// One item by the format its type names; nothing for a type the app does not know.
void item(std::string_view type, const Value& item, const std::string& at, Faults& out) {
    // The three matching types are handled before the object test below, which would reject their
    // arrays.
    if (type == "select_sound") {
        pairs(item, {{"word", S}, {"voice_url", S}}, at, out);
        return;
    }
    if (type == "phrases_link") {
        pairs(item, {{"first", S}, {"second", S}, {"voice_url", S}}, at, out);
        return;
    }
    if (type == "phrase_img_link") {
        pairs(item, {{"phrase", S}, {"image_url", S}, {"voice_url", S}}, at, out);
        return;
    }
    // This list and the branches below have to change together. A type with a branch but no entry
    // here is never checked, and one listed without a branch falls to `translation` at the end.
    const bool known = type == "zintras" || type == "zintras_img" || type == "select_sound_img" ||
                       type == "listening_img" || type == "select_text" ||
                       type == "translate_select" || type == "communication_select" ||
                       type == "translate_text" || type == "sentence_img" ||
                       type == "communication" || type == "listening_text" || type == "listening" ||
                       type == "select" || type == "input";
    if (!known) {
        // Silent on purpose of the division of work: CourseWalk reports a type that names no
        // exercise format, so a fault here would say it again.
        return;
    }
    if (!item.IsObject()) {
        wrongKind(out, at, item, "an object");
        return;
    }
    if (type == "zintras") {
        strings(item, "phrase", at, out);
        check(item, {{"translate", S}, {"voice_url", S}}, at, out);
        content(item, at, out);
    } else if (type == "zintras_img") {
        strings(item, "phrase", at, out);
        check(item, {{"image_url", S}, {"voice_url", S}}, at, out);
    } else if (type == "select_sound_img" || type == "listening_img") {
        // The two formats differ by sound: only "select_sound_img" has a "voice_url" on its
        // answers and an "image_url" on the item. The item's own "voice_url" is checked for both.
        const bool sounds = type == "select_sound_img";
        objects(item, "answers", at, out, [&out, sounds](const Value& a, const std::string& p) {
            if (sounds) {
                check(a, {{"is_right", Kind::Bool}, {"voice_url", S}, {"image_url", S}}, p, out);
            } else {
                check(a, {{"is_right", Kind::Bool}, {"image_url", S}}, p, out);
            }
        });
        check(item, {{"voice_url", S}}, at, out);
        if (sounds) {
            check(item, {{"image_url", S}}, at, out);
        }
    } else if (type == "select_text") {
        selectText(item, at, out);
    } else if (type == "translate_select" || type == "communication_select") {
        textChoice(item, at, out);
        check(item, {{"text_to_translate", S}, {"image_url", S}, {"video_url", S}}, at, out);
    } else if (type == "select") {
        // Shares the options and clues of "translate_select", but takes its medium from a
        // "content" object instead of separate address fields.
        textChoice(item, at, out);
        content(item, at, out);
    } else if (type == "input") {
        strings(item, "clues", at, out);
        answers(item, "right", at, out);
        content(item, at, out);
    } else if (type == "listening") {
        listening(item, at, out);
    } else {
        translation(item, at, out);
    }
}

// The items of an array member, each read by `type`'s format.
void items(std::string_view type, const Value& list, const std::string& at, Faults& out) {
    // Checks the list itself before its elements, so a wrong list gives one fault rather than
    // many. Each item is then checked on its own under an indexed path.
    if (!list.IsArray()) {
        wrongKind(out, at, list, "an array of items");
        return;
    }
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        item(type, list[i], indexed(at, i), out);
    }
}

}  // namespace

namespace field_kinds {

// Paths start empty here, so the faults carry bare field names; the caller adds the element's
// index when the course has no readable key. A missing key is no fault in this function.
std::vector<FieldFault> coursePreview(const Value& preview) {
    Faults out;
    check(preview,
          {{"key", S},
           {"name_ru", S},
           {"lang", S},
           {"level_text", S},
           {"level_letter", S},
           {"short_desc", S},
           {"full_desc", S},
           {"last_lesson_id", Kind::Int},
           {"num_blocks", Kind::Int},
           {"lessons", Kind::Int},
           {"exams", Kind::Int},
           {"atoms", Kind::Int},
           {"tests", Kind::Int},
           {"new_words", Kind::Int},
           {"hours", Kind::Length},
           {"progress", Kind::Int},
           {"short_preview_title", S},
           {"short_preview_subtitle", S},
           {"link", S},
           {"not_show_on_start", Kind::Bool}},
          "", out);
    return out;
}

// Covers the themes and the configuration. The entries under "lessons" are only tested for being
// objects, which gives paths like "blocks[1].lessons[4]"; their fields are left to lessonEntry.
std::vector<FieldFault> courseDocument(const Value& document) {
    Faults out;
    objects(document, "blocks", "", out, [&out](const Value& theme, const std::string& path) {
        check(theme,
              {{"n", Kind::Int},
               {"duration", Kind::Length},
               {"lessons_count", Kind::Int},
               {"first_lesson", Kind::Int},
               {"title", S},
               {"hours", Kind::Length},
               {"minutes", Kind::Length},
               {"bg_ver", Kind::Int},
               {"middle_exams", Kind::Int},
               {"total_lessons_count", Kind::Int},
               {"grammar", S}},
              path, out);
        recordList(theme, "lessons", path, out);
    });
    // The configuration is optional, but when given it has to be an object of strings, so a
    // version written as a number is a fault.
    if (const Value* config = given(document, "config")) {
        if (config->IsObject()) {
            check(*config, {{"MinVersion", S}, {"RTA_Cooldown", S}, {"RTA_Show", S}}, "config",
                  out);
        } else {
            wrongKind(out, "config", *config, "an object");
        }
    }
    return out;
}

// The same facts have different kinds here and in `lesson`: the id is an integer in a course's
// entry but a string of digits in the lesson document, and "hidden" is a plain string here. Rules
// cannot be copied from one table to the other.
std::vector<FieldFault> lessonEntry(const Value& entry) {
    Faults out;
    check(entry,
          {{"published", Kind::Int},
           {"lesson_id", Kind::Int},
           {"lesson_name", S},
           {"is_test", Kind::Int},
           {"grammar", S},
           {"group_id", Kind::Int},
           {"group_name", S},
           {"section_id", Kind::Int},
           {"section_name", S},
           {"section", S},
           {"num", S},
           {"is_talk", S},
           {"duration", Kind::Length},
           {"hidden", S},
           {"completed_rank", Kind::Number},
           {"mark_repeat", S},
           {"completed_time", S},
           {"knowledge_count", Kind::Int},
           {"unpublished_atoms", S},
           {"is_blocked", Kind::Bool}},
          "", out);
    return out;
}

std::vector<FieldFault> lesson(const Value& lesson) {
    Faults out;
    check(lesson,
          {{"id", Kind::DigitString},
           {"group_id", Kind::DigitString},
           {"name_ru", S},
           {"name_en", S},
           {"published", Kind::Int},
           {"is_test", Kind::Int},
           {"num", Kind::DigitString},
           {"teacher_id", Kind::Int},
           {"description", S},
           {"duration", Kind::Length},
           {"grammar", S},
           {"lesson_name", S},
           {"group_name", S},
           {"teacher", S},
           {"teacher_img", S},
           {"hidden", Kind::DigitString},
           {"completed_rank", Kind::Number}},
          "", out);
    // Only the element kind is tested here; walkLesson hands each knowledge to `knowledge` below.
    // The words have no such function and are checked in full right here.
    recordList(lesson, "knowledges", "", out);
    objects(lesson, "words", "", out, [&out](const Value& word, const std::string& path) {
        check(word, {{"word_en", S}, {"word_ru", S}, {"sound_url", S}, {"slow_sound_url", S}}, path,
              out);
    });
    return out;
}

// The times at which board parts appear are Fraction fields: 3.0 is read, 3 is a fault, and 0
// passes in either spelling.
std::vector<FieldFault> knowledge(const Value& knowledge) {
    Faults out;
    check(knowledge,
          {{"id", Kind::DigitString},
           {"lesson_id", Kind::DigitString},
           {"video_filename", S},
           {"video_text", S},
           {"board_img_filename", S},
           {"board_img_appear_sec", Kind::Fraction},
           {"board_text1", S},
           {"board_text1_appear_sec", Kind::Fraction},
           {"board_text2", S},
           {"board_text2_appear_sec", Kind::Fraction},
           {"board_text3", S},
           {"board_text3_appear_sec", Kind::Fraction},
           {"board_video_filename", S},
           {"video_url", S},
           {"video_url_low", S}},
          "", out);
    recordList(knowledge, "test", "", out);
    return out;
}

// Checks the element's own fields first, then finds its items in one of two places: under
// "big_text" in "data", or in the member of "data" that bears the element's type. Only one of the
// two is followed for items.
std::vector<FieldFault> testElement(const Value& element) {
    Faults out;
    check(element,
          {{"id", Kind::DigitString},
           {"knowledge_id", Kind::DigitString},
           {"group_id", S},
           {"type", S},
           {"order_index", S},
           {"testing_lesson", S},
           {"fails", S},
           {"is_published", Kind::DigitString},
           {"use_translates", S},
           {"question", S},
           {"question_voice_url", S},
           {"text", S},
           {"voice_url", S},
           {"text_voice", S}},
          "", out);
    const Value* data = given(element, "data");
    if (data == nullptr) {
        return out;
    }
    if (!data->IsObject()) {
        wrongKind(out, "data", *data, "an object");
        return out;
    }
    // A big-text test: its items are those of the first member of "big_text"."tests".
    const Value* bigText = given(*data, "big_text");
    // When "big_text" is of the wrong kind, or has no "tests", control goes on to the ordinary
    // lookup by type below. Once "tests" is present, this branch returns and that lookup is
    // skipped.
    if (bigText != nullptr && !bigText->IsObject()) {
        wrongKind(out, "data.big_text", *bigText, "an object");
    } else if (const Value* tests = bigText != nullptr ? given(*bigText, "tests") : nullptr) {
        check(*bigText, {{"text", S}, {"voice_url", S}, {"text_voice", S}}, "data.big_text", out);
        // The object test must precede MemberCount, which RapidJSON allows only on objects. An
        // empty object is rejected as well, since the next step dereferences its first member.
        if (!tests->IsObject() || tests->MemberCount() == 0) {
            wrongKind(out, "data.big_text.tests", *tests, "an object naming its items' type");
            return out;
        }
        // The member's name serves as the item type, so the element's own "type" plays no part
        // here. Further members are ignored.
        const auto& first = *tests->MemberBegin();
        const std::string_view type(first.name.GetString(), first.name.GetStringLength());
        items(type, first.value, join("data.big_text.tests", type), out);
        return out;
    }
    // A type of the wrong kind was already reported by the table above, so there is only the
    // return left.
    const Value* type = given(element, "type");
    if (type == nullptr || !type->IsString()) {
        return out;
    }
    const std::string_view name(type->GetString(), type->GetStringLength());
    // For type "input" the items are the member "input" of "data", and a number among the clues of
    // the first one is named "data.input[0].clues[0]". When that member is missing no fault is
    // added.
    if (const Value* list = given(*data, type->GetString())) {
        items(name, *list, join("data", name), out);
    }
    return out;
}

}  // namespace field_kinds
