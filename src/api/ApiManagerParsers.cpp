// The parsers of server documents into content records (ApiManager's static part).
#include <algorithm>

#include "api/ApiManager.h"
#include "api/JsonRead.h"
#include "api/ParametersManager.h"

using namespace api_json;

namespace {

// `is_test` and the three flags it implies, set only when the value is an integer.
template <typename Record>
void takeLessonKind(const rapidjson::Value& value, Record& record) {
    // The three flags are recomputed together from the stored number, so at most one of them is
    // true. A 2 gives isExam alone, and a number outside 0 to 2, such as 3, turns all three off
    // while is_test still keeps it.
    if (takeInt(value, record.is_test)) {
        record.isLesson = record.is_test == 0;
        record.isTest = record.is_test == 1;
        record.isExam = record.is_test == 2;
    }
}

// The match is exact: "ON", "1" and a JSON true all count as off, as does a missing member.
bool isOnString(const rapidjson::Value& object, const char* key) {
    const auto* value = member(object, key);
    return value != nullptr && value->IsString() && std::string(value->GetString()) == "on";
}

// The members a test element has whatever its kind.
LessonKnowledgeTest parseCommonTestFields(const rapidjson::Value& json) {
    // `data` is not filled here, because its place in the JSON depends on the kind of test; the
    // callers add it. They also judge `id`, where -1 means that the element yields no record.
    LessonKnowledgeTest test;
    readStringCodedInt(json, "id", test.id);
    readStringCodedInt(json, "knowledge_id", test.knowledge_id);
    readString(json, "group_id", test.group_id);
    readString(json, "type", test.type);
    readString(json, "order_index", test.order_index);
    readString(json, "testing_lesson", test.testing_lesson);
    readString(json, "fails", test.fails);
    readStringCodedInt(json, "is_published", test.is_published);
    readString(json, "use_translates", test.use_translates);
    readString(json, "question", test.question);
    readString(json, "question_voice_url", test.question_voice_url);
    readString(json, "text", test.text);
    readString(json, "voice_url", test.voice_url);
    // Assigned whether or not the member exists, so an absent "text_voice" means false.
    test.text_voice = isOnString(json, "text_voice");
    return test;
}

// Accepts a null `object` and returns null for it, which lets lookups be nested without a check
// between the steps. A member holding JSON null counts as absent.
const rapidjson::Value* nonNullMember(const rapidjson::Value* object, const char* key) {
    if (object == nullptr) {
        return nullptr;
    }
    const auto* value = member(*object, key);
    return value == nullptr || value->IsNull() ? nullptr : value;
}

// "data"."big_text"."tests" when the element is a big-text test.
const rapidjson::Value* bigTextTests(const rapidjson::Value& json) {
    // Evaluated from the inside out: "data", then "big_text", then "tests". If one step is absent
    // or JSON null, the result is null and parseLessonKnowledgeTest takes its ordinary path, so
    // {"data":{"big_text":null}} is not a big-text test.
    return nonNullMember(nonNullMember(nonNullMember(&json, "data"), "big_text"), "tests");
}

}  // namespace

ApiManager::CoursePreviewInfo ApiManager::parseCoursePreviewInfo(const rapidjson::Value& json) {
    CoursePreviewInfo info;
    readString(json, "key", info.key);
    readString(json, "name_ru", info.name_ru);
    readString(json, "lang", info.lang);
    readString(json, "level_text", info.level_text);
    readString(json, "level_letter", info.level_letter);
    readString(json, "short_desc", info.short_desc);
    readString(json, "full_desc", info.full_desc);
    readInt(json, "last_lesson_id", info.last_lesson_id);
    readInt(json, "num_blocks", info.num_blocks);
    readInt(json, "lessons", info.lessons);
    readInt(json, "exams", info.exams);
    readInt(json, "atoms", info.atoms);
    readInt(json, "tests", info.tests);
    readInt(json, "new_words", info.new_words);
    readInt(json, "hours", info.hours);
    // The cap runs only when a number was read. It limits the upper end alone: 130 becomes 100,
    // while 99 or a negative number passes unchanged.
    if (readInt(json, "progress", info.progress)) {
        info.progress = std::min(info.progress, 100);
    }
    readString(json, "short_preview_title", info.short_preview_title);
    readString(json, "short_preview_subtitle", info.short_preview_subtitle);
    readString(json, "link", info.link);
    readBool(json, "not_show_on_start", info.not_show_on_start);
    return info;
}

std::vector<ApiManager::CoursePreviewInfo> ApiManager::parseCourseList(
    const rapidjson::Value& array) {
    std::vector<CoursePreviewInfo> list;
    // A document of the wrong shape gives the same empty list as an empty array, so a caller that
    // must tell them apart has to check the JSON itself.
    if (!array.IsArray()) {
        return list;
    }
    for (const auto& element : array.GetArray()) {
        if (!element.IsObject()) {
            continue;
        }
        CoursePreviewInfo info = parseCoursePreviewInfo(element);
        // The key is what course requests, lookups and cache file names are built on, so an entry
        // without one could not be used. Duplicate keys are not filtered here.
        if (!info.key.empty()) {
            list.push_back(std::move(info));
        }
    }
    return list;
}

ApiManager::CourseInfo ApiManager::parseCourseInfo(const rapidjson::Value& blocks,
                                                   const std::string& key) {
    CourseInfo course;
    // The array of blocks does not carry the course's key, so the caller supplies it. It is set
    // before the shape check, which means that even a course without blocks can be found by key.
    course.key = key;
    if (!blocks.IsArray()) {
        return course;
    }
    course.blocks.reserve(blocks.Size());
    for (const auto& element : blocks.GetArray()) {
        // Elements that are not objects are dropped without a placeholder, so a block's position
        // in `blocks` can be lower than its position in the JSON array.
        if (element.IsObject()) {
            course.blocks.push_back(parseCourseBlock(element));
        }
    }
    return course;
}

ApiManager::CourseBlock ApiManager::parseCourseBlock(const rapidjson::Value& json) {
    using Value = rapidjson::Value;
    // Each entry pairs a JSON member name with the conversion that stores its value in the record.
    // The lambdas capture nothing and receive the record as an argument, so one static table
    // serves all calls. A new field needs an entry here as well as a member in the record.
    static const FieldReader<CourseBlock> kFields[] = {
        {"n", [](const Value& v, CourseBlock& r) { takeInt(v, r.n); }},
        {"duration", [](const Value& v, CourseBlock& r) { takeInt(v, r.duration); }},
        {"lessons_count", [](const Value& v, CourseBlock& r) { takeInt(v, r.lessons_count); }},
        {"first_lesson", [](const Value& v, CourseBlock& r) { takeInt(v, r.first_lesson); }},
        {"title", [](const Value& v, CourseBlock& r) { takeString(v, r.title); }},
        {"hours", [](const Value& v, CourseBlock& r) { takeInt(v, r.hours); }},
        {"minutes", [](const Value& v, CourseBlock& r) { takeInt(v, r.minutes); }},
        {"bg_ver", [](const Value& v, CourseBlock& r) { takeInt(v, r.bg_ver); }},
        {"middle_exams", [](const Value& v, CourseBlock& r) { takeInt(v, r.middle_exams); }},
        {"total_lessons_count",
         [](const Value& v, CourseBlock& r) { takeInt(v, r.total_lessons_count); }},
        {"grammar", [](const Value& v, CourseBlock& r) { takeString(v, r.grammar); }},
        {"lessons",
         [](const Value& v, CourseBlock& r) {
             // A "lessons" value of another type leaves the block's lesson list untouched, and the
             // rest of the block is still read.
             if (!v.IsArray()) {
                 return;
             }
             r.lessons.reserve(v.Size());
             for (const auto& element : v.GetArray()) {
                 if (element.IsObject()) {
                     // Lessons are kept whatever their id, unlike the knowledges in parseLesson,
                     // which are dropped when their id is -1.
                     r.lessons.push_back(parseCourseBlockLesson(element));
                 }
             }
         }},
    };
    CourseBlock block;
    readFields(json, kFields, block);
    return block;
}

ApiManager::CourseBlockLesson ApiManager::parseCourseBlockLesson(const rapidjson::Value& json) {
    using Value = rapidjson::Value;
    using Entry = CourseBlockLesson;
    // The same names are not always encoded alike in the two lesson documents: "num" and "hidden"
    // are kept as strings here, while parseLesson reads them as string-coded integers, and
    // "group_id" is a plain integer here but string-coded there. Check both parsers before sharing
    // or moving an entry.
    static const FieldReader<Entry> kFields[] = {
        {"published", [](const Value& v, Entry& r) { takeInt(v, r.published); }},
        {"lesson_id", [](const Value& v, Entry& r) { takeInt(v, r.lesson_id); }},
        {"lesson_name", [](const Value& v, Entry& r) { takeString(v, r.lesson_name); }},
        {"is_test", [](const Value& v, Entry& r) { takeLessonKind(v, r); }},
        {"grammar", [](const Value& v, Entry& r) { takeString(v, r.grammar); }},
        {"group_id", [](const Value& v, Entry& r) { takeInt(v, r.group_id); }},
        {"group_name", [](const Value& v, Entry& r) { takeString(v, r.group_name); }},
        {"section_id", [](const Value& v, Entry& r) { takeInt(v, r.section_id); }},
        {"section_name", [](const Value& v, Entry& r) { takeString(v, r.section_name); }},
        {"section", [](const Value& v, Entry& r) { takeString(v, r.section); }},
        {"num", [](const Value& v, Entry& r) { takeString(v, r.num); }},
        {"is_talk",
         [](const Value& v, Entry& r) {
             // The flag arrives as a string, and only exactly "1" sets it; "0", "" and "10" clear
             // it. A value of another type, even the number 1, leaves the field as it was.
             if (v.IsString()) {
                 r.is_talk = std::string_view(v.GetString(), v.GetStringLength()) == "1";
             }
         }},
        {"duration", [](const Value& v, Entry& r) { takeInt(v, r.duration); }},
        {"hidden", [](const Value& v, Entry& r) { takeString(v, r.hidden); }},
        {"completed_rank", [](const Value& v, Entry& r) { takeAnyFloat(v, r.completed_rank); }},
        {"mark_repeat", [](const Value& v, Entry& r) { takeString(v, r.mark_repeat); }},
        {"completed_time", [](const Value& v, Entry& r) { takeString(v, r.completed_time); }},
        {"knowledge_count", [](const Value& v, Entry& r) { takeInt(v, r.knowledge_count); }},
        {"unpublished_atoms", [](const Value& v, Entry& r) { takeString(v, r.unpublished_atoms); }},
        {"is_blocked", [](const Value& v, Entry& r) { takeBool(v, r.is_blocked); }},
    };
    Entry lesson;
    readFields(json, kFields, lesson);
    return lesson;
}

ApiManager::Lesson ApiManager::parseLesson(const rapidjson::Value& json) {
    Lesson lesson;
    readStringCodedInt(json, "id", lesson.id);
    readStringCodedInt(json, "group_id", lesson.group_id);
    readString(json, "name_ru", lesson.name_ru);
    readString(json, "name_en", lesson.name_en);
    readInt(json, "published", lesson.published);
    // Uses the same helper as the course's lesson entries, so both records derive their lesson,
    // test and exam flags by one rule.
    if (const auto* kind = member(json, "is_test")) {
        takeLessonKind(*kind, lesson);
    }
    readStringCodedInt(json, "num", lesson.num);
    readInt(json, "teacher_id", lesson.teacher_id);
    readString(json, "description", lesson.description);
    readInt(json, "duration", lesson.duration);
    readString(json, "grammar", lesson.grammar);
    readString(json, "lesson_name", lesson.lesson_name);
    readString(json, "group_name", lesson.group_name);
    readString(json, "teacher", lesson.teacher);
    readString(json, "teacher_img", lesson.teacher_img);
    readStringCodedInt(json, "hidden", lesson.hidden);
    readAnyFloat(json, "completed_rank", lesson.completed_rank);
    // A missing or wrongly typed list is treated as empty; the lesson's other fields are kept.
    if (const auto* knowledges = member(json, "knowledges");
        knowledges != nullptr && knowledges->IsArray()) {
        for (const auto& element : knowledges->GetArray()) {
            if (!element.IsObject()) {
                continue;
            }
            LessonKnowledge knowledge = parseLessonKnowledge(element);
            // An id of -1 marks a knowledge without a usable id. It is dropped together with its
            // tests, which have already been parsed by this point.
            if (knowledge.id != -1) {
                lesson.knowledges.push_back(std::move(knowledge));
            }
        }
    }
    if (const auto* words = member(json, "words"); words != nullptr && words->IsArray()) {
        for (const auto& element : words->GetArray()) {
            if (element.IsObject()) {
                // Words carry no id to judge them by, so each object is kept, even one with no
                // recognised members.
                lesson.words.push_back(parseLessonWord(element));
            }
        }
    }
    return lesson;
}

ApiManager::LessonKnowledge ApiManager::parseLessonKnowledge(const rapidjson::Value& json) {
    LessonKnowledge knowledge;
    readStringCodedInt(json, "id", knowledge.id);
    readStringCodedInt(json, "lesson_id", knowledge.lesson_id);
    readString(json, "video_filename", knowledge.video_filename);
    readString(json, "video_text", knowledge.video_text);
    readString(json, "board_img_filename", knowledge.board_img_filename);
    readFractionFloat(json, "board_img_appear_sec", knowledge.board_img_appear_sec);
    readString(json, "board_text1", knowledge.board_text1);
    readFractionFloat(json, "board_text1_appear_sec", knowledge.board_text1_appear_sec);
    readString(json, "board_text2", knowledge.board_text2);
    readFractionFloat(json, "board_text2_appear_sec", knowledge.board_text2_appear_sec);
    readString(json, "board_text3", knowledge.board_text3);
    readFractionFloat(json, "board_text3_appear_sec", knowledge.board_text3_appear_sec);
    readString(json, "board_video_filename", knowledge.board_video_filename);
    readString(json, "video_url", knowledge.video_url);
    readString(json, "video_url_low", knowledge.video_url_low);
    // The JSON name is the singular "test", although the value is an array.
    if (const auto* tests = member(json, "test"); tests != nullptr && tests->IsArray()) {
        for (const auto& element : tests->GetArray()) {
            if (!element.IsObject()) {
                continue;
            }
            // One element may add several records or none, so `tests` can be longer or shorter
            // than the JSON array. The loop variable is a non-const reference so that records can
            // be moved out of the temporary vector.
            for (auto& test : parseLessonKnowledgeTest(element)) {
                knowledge.tests.push_back(std::move(test));
            }
        }
    }
    return knowledge;
}

std::vector<ApiManager::LessonKnowledgeTest> ApiManager::parseLessonKnowledgeTest(
    const rapidjson::Value& json) {
    std::vector<LessonKnowledgeTest> result;
    // Finding "tests" settles the kind of the element. From here the function returns from inside
    // this branch, even with an empty result, and does not fall back to the ordinary path.
    if (const auto* tests = bigTextTests(json)) {
        std::string typeKey;
        // The type of a big-text test is the name of the first member of "tests"; later members
        // are ignored. The checks come first because MemberBegin() requires an object, and an
        // empty one has no first member to dereference.
        if (tests->IsObject() && tests->MemberCount() > 0) {
            const auto& name = tests->MemberBegin()->name;
            typeKey.assign(name.GetString(), name.GetStringLength());
        }
        // Repeats the guard above, so `items` is null when "tests" has another type or no members,
        // and the loop is then skipped.
        const auto* items =
            tests->IsObject() && tests->MemberCount() > 0 ? &tests->MemberBegin()->value : nullptr;
        if (items != nullptr && items->IsArray()) {
            for (rapidjson::SizeType j = 0; j < items->Size(); ++j) {
                // Only the type name and the index are handed over; the helper finds the item
                // again from the whole element and reads the common fields anew for each item.
                LessonKnowledgeTest test = parseLessonKnowledgeTestWithBigText(json, typeKey, j);
                // The id belongs to the enclosing element, so its items pass or fail together: id
                // 7 with three items gives three records with id 7, and id -1 gives none.
                if (test.id != -1) {
                    result.push_back(std::move(test));
                }
            }
        }
        return result;
    }

    LessonKnowledgeTest common = parseCommonTestFields(json);
    if (common.id == -1) {
        return result;
    }
    const auto* data = member(json, "data");
    // The items sit under a member of "data" named after the test's own type: with type "abc" they
    // are looked up in "data"."abc".
    const auto* items = data == nullptr ? nullptr : member(*data, common.type);
    // Without items the test still counts: one record with the common fields is returned, and its
    // `data` is not set here. The type check must precede Empty(), which is valid only on an
    // array.
    if (items == nullptr || !items->IsArray() || items->Empty()) {
        result.push_back(std::move(common));
        return result;
    }
    result.reserve(items->Size());
    for (const auto& item : items->GetArray()) {
        // Each item gets a full copy of the common fields and differs in `data` alone. Three items
        // therefore give three records with the same id, and an id does not identify a single
        // record.
        result.push_back(common);
        result.back().data = compactJson(item);
    }
    return result;
}

ApiManager::LessonKnowledgeTest ApiManager::parseLessonKnowledgeTestWithBigText(
    const rapidjson::Value& json, const std::string& typeKey, size_t itemIndex) {
    LessonKnowledgeTest test = parseCommonTestFields(json);
    // Replaces the element's own "type", which parseCommonTestFields has just read, with the name
    // found under "tests".
    test.type = typeKey;
    // Looked up again because this method is public and may be called with an element that has no
    // big text. Such a call returns the common fields with the given type.
    const auto* bigText = nonNullMember(nonNullMember(&json, "data"), "big_text");
    if (bigText == nullptr) {
        return test;
    }
    // These reads must follow parseCommonTestFields, which fills the same members from the element
    // itself; the values inside "big_text" are meant to win.
    readString(*bigText, "text", test.text);
    readString(*bigText, "voice_url", test.voice_url);
    // Overrides the element's flag even when "big_text" has none: "on" outside and nothing inside
    // gives false.
    test.text_voice = isOnString(*bigText, "text_voice");
    const auto* tests = nonNullMember(bigText, "tests");
    const auto* items = tests == nullptr ? nullptr : member(*tests, typeKey);
    // The index is compared as size_t before it is narrowed to SizeType below, so a large value
    // cannot wrap into the valid range. An index past the end leaves `data` unset but still
    // returns the record.
    if (items != nullptr && items->IsArray() && itemIndex < items->Size()) {
        test.data = compactJson((*items)[static_cast<rapidjson::SizeType>(itemIndex)]);
    }
    return test;
}

ApiManager::LessonWord ApiManager::parseLessonWord(const rapidjson::Value& json) {
    LessonWord word;
    readString(json, "word_en", word.word_en);
    readString(json, "word_ru", word.word_ru);
    readString(json, "sound_url", word.sound_url);
    readString(json, "slow_sound_url", word.slow_sound_url);
    return word;
}

ApiManager::KnowledgeWord ApiManager::parseKnowledgeWord(const rapidjson::Value& json) {
    KnowledgeWord word;
    readString(json, "word_en", word.word_en);
    readString(json, "word_ru", word.word_ru);
    readString(json, "fast", word.fast);
    readString(json, "slow", word.slow);
    return word;
}

ApiManager::TeacherConfig ApiManager::parseTeacherConfig(const rapidjson::Value& json) {
    TeacherConfig config;
    // Shared by the three reads below. Each uses it only after its own readString has succeeded,
    // so text from an earlier setting is never taken for a later one.
    std::string text;
    if (readString(json, "MinVersion", text)) {
        config.MinVersion = ParametersManager::getParameterValue(text);
    }
    if (readString(json, "RTA_Cooldown", text)) {
        // The text first goes through getParameterValue and only the result is converted to a
        // number, so the string in the JSON is not itself the cooldown.
        config.RTA_Cooldown = atoiSaturating(ParametersManager::getParameterValue(text));
    }
    if (readString(json, "RTA_Show", text)) {
        // Any number other than zero switches it on: a resolved value of "2" gives true, "0" gives
        // false.
        config.RTA_Show = atoiSaturating(ParametersManager::getParameterValue(text)) != 0;
    }
    return config;
}

ApiManager::TeacherUserInfo ApiManager::parseTeacherUserInfo(const rapidjson::Value& json) {
    TeacherUserInfo user;
    // An ID of -1 is what isSignedIn() takes as nobody signed in, so this field alone decides the
    // sign-in state once the record becomes `userInfo`.
    readInt(json, "ID", user.ID);
    readString(json, "user_login", user.user_login);
    readString(json, "user_email", user.user_email);
    readString(json, "zintras", user.zintras);
    readString(json, "name", user.name);
    readBool(json, "is_admin", user.is_admin);
    readBool(json, "not_confirm", user.not_confirm);
    readString(json, "autologintoken", user.autologintoken);
    // From here on the values go into the nested `stats` record, although the JSON holds them at
    // the same level as the user's own fields.
    readString(json, "current_language", user.stats.current_language);
    readString(json, "client_ip", user.stats.client_ip);
    readString(json, "source_name_ua", user.stats.source_name_ua);
    readString(json, "source_name_crm", user.stats.source_name_crm);
    readString(json, "country", user.stats.country);
    readString(json, "city", user.stats.city);
    readString(json, "device", user.stats.device);
    return user;
}
