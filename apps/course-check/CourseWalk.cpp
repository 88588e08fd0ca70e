/*
 * Crawls a course server from its course list down to single exercises, recording what is wrong
 * with the content and collecting the media addresses and marked-up texts it names. Control passes
 * from run to a course, its lessons, their knowledges and the items of those. On the way, raw JSON
 * is checked for field kinds, while the ApiManager parsers supply the records that the other
 * checks work on. Results pile up in member vectors, to be read through the accessors once run has
 * returned. A map of lesson ids already walked is shared by all courses, so that a repeated lesson
 * is requested once.
 */
#include "CourseWalk.h"

#include <curl/curl.h>

#include <algorithm>
#include <variant>

#include "FieldKinds.h"
#include "api/ApiManager.h"
#include "api/JsonRead.h"

namespace {

// The wording completes walkItem's sentence "a learner cannot finish its ... card". There is no
// default label, so a compiler that warns about unhandled enumerators can point here when a card
// kind is added.
const char* cardName(TrainingCardKind kind) {
    switch (kind) {
        case TrainingCardKind::ButtonList:
            return "assembly or choice";
        case TrainingCardKind::Select:
            return "gap choice";
        case TrainingCardKind::Translate:
            return "typed answer";
        case TrainingCardKind::PhraseLink:
            return "matching";
        case TrainingCardKind::Listening:
            return "listening";
        case TrainingCardKind::None:
            break;
    }
    return "none";
}

// Percent-encodes a value for use in a query string. The buffer belongs to libcurl, so it is
// copied into a std::string before curl_free releases it; a null result becomes an empty string.
std::string escaped(const std::string& value) {
    char* out = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    std::string text = out != nullptr ? out : "";
    curl_free(out);
    return text;
}

// Whether the training of a knowledge is a graded run (the training screen's rule): every
// knowledge of a test or exam, and the last of a lesson.
bool isGraded(const Lesson& lesson, int knowledgeId) {
    // The tests run in this order because back() needs a non-empty list: walkLesson leaves early
    // when there are no knowledges. An id of -1 stands for an unreadable one and cannot count as
    // the last. With ids 5, 8 and 9 in an ordinary lesson only 9 is graded; in a test or exam all
    // three are.
    return lesson.isTest || lesson.isExam ||
           (knowledgeId != -1 && knowledgeId == lesson.knowledges.back().id);
}

// Matches anywhere in the text and with exact case, so an address with a query string after the
// extension still counts.
bool isSoundAddress(const std::string& text) {
    return text.find(".m4a") != std::string::npos;
}

bool isPictureAddress(const std::string& text) {
    return text.find("jpg") != std::string::npos;
}

}  // namespace

// Fetcher and progress are kept as references and must outlive the walk. Request paths are
// appended to the base address as they stand, each with its own leading slash.
CourseWalk::CourseWalk(const Fetcher& fetcher, std::string baseUrl, WalkProgress& progress)
    : fetcher_(fetcher), baseUrl_(std::move(baseUrl)), progress_(progress) {}

void CourseWalk::addFinding(FindingKind kind, const FindingPlace& place, const std::string& detail,
                            const std::string& url) {
    // The braces follow the member order of Finding, with url before detail, which is the reverse
    // of the parameters. Both are strings, so a swap would compile without complaint.
    findings_.push_back({kind, place, url, detail});
}

void CourseWalk::addFieldFaults(const std::vector<FieldFault>& faults, const FindingPlace& place,
                                const std::string& at) {
    for (const FieldFault& fault : faults) {
        // With `at` "[3]" and the field "name_ru" the finding names "[3].name_ru"; with an empty
        // `at` it names just "name_ru".
        const std::string field = at.empty() ? fault.field : at + "." + fault.field;
        addFinding(FindingKind::Field, place, "\"" + field + "\" " + fault.problem);
    }
}

void CourseWalk::addMedium(const std::string& url, MediumUse use, const FindingPlace& place) {
    // An empty address means the document names no medium here, so callers can pass optional
    // fields unchecked. Repeated addresses are kept, since each entry carries its own place.
    if (!url.empty()) {
        media_.push_back({url, use, place});
    }
}

void CourseWalk::addText(const std::string& text, const std::string& field,
                         const FindingPlace& place) {
    if (!text.empty()) {
        texts_.push_back({text, field, place});
    }
}

bool CourseWalk::readDocument(const std::string& path, const std::string& what,
                              const FindingPlace& place, rapidjson::Document& document) {
    // The three checks go from transport to status to content, and the first that fails gives the
    // only finding. A caller must leave `document` alone when the result is false.
    const Fetcher::Reply reply = fetcher_.get(baseUrl_ + path);
    if (!reply.transferred) {
        addFinding(FindingKind::Document, place, what + " did not arrive: " + reply.error);
        return false;
    }
    // Only 200 is accepted; another status is a finding even when a body came with it.
    if (reply.status != 200) {
        addFinding(FindingKind::Document, place,
                   what + " answered HTTP " + std::to_string(reply.status));
        return false;
    }
    if (!api_json::parseDocument(reply.body, document)) {
        addFinding(FindingKind::Document, place, what + " does not parse as JSON");
        return false;
    }
    return true;
}

// Nothing is cleared at the start, so a second call would append to the results of the first. A
// list that cannot be read or is not an array ends the walk with that one finding.
void CourseWalk::run() {
    rapidjson::Document list;
    if (!readDocument("/api/teacher/get_level_list.php", "the course list", {}, list)) {
        return;
    }
    if (!list.IsArray()) {
        addFinding(FindingKind::Document, {}, "the course list is not an array");
        return;
    }
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const std::string at = "[" + std::to_string(i).append("]");
        if (!list[i].IsObject()) {
            addFinding(FindingKind::Field, {},
                       "the course list's element " + at + " is not an object; the app skips it");
            continue;
        }
        // A course whose key the app does not read is not listed: its faults name its place.
        const rapidjson::Value* key = api_json::member(list[i], "key");
        // Decides how the element's faults are placed: under its key when that is a non-empty
        // string, otherwise under its index, such as "[3]". GetString is reached only when this is
        // true.
        const bool listed = key != nullptr && key->IsString() && key->GetStringLength() > 0;
        addFieldFaults(field_kinds::coursePreview(list[i]),
                       {listed ? key->GetString() : "", "", "", ""}, listed ? "" : at);
    }
    // The same document is now read with the app's parser. The raw pass above has to stay
    // separate, because it also covers elements that get no key here.
    const std::vector<CoursePreviewInfo> previews = ApiManager::parseCourseList(list);
    if (previews.empty()) {
        addFinding(FindingKind::Document, {}, "the course list holds no course with a key");
    }
    for (const CoursePreviewInfo& preview : previews) {
        const FindingPlace place{preview.key, "", "", ""};
        if (preview.name_ru.empty()) {
            addFinding(FindingKind::Document, place, "the course has no name (name_ru)");
        }
        addText(preview.short_desc, "short_desc", place);
        addText(preview.full_desc, "full_desc", place);
    }
    // A second loop, so that the findings and texts of the whole list are recorded before the
    // first course document is requested.
    for (const CoursePreviewInfo& preview : previews) {
        walkCourse(preview);
    }
}

// Walks one course and stores it in courses_ at the very end. A course whose document fails or has
// no "blocks" array returns earlier and gets no entry there, while one with an empty array still
// does.
void CourseWalk::walkCourse(const CoursePreviewInfo& preview) {
    const FindingPlace place{preview.key, "", "", ""};
    progress_.show(preview.key);
    rapidjson::Document document;
    if (!readDocument("/api/teacher/get_level.php?level=" + escaped(preview.key),
                      "the course document", place, document)) {
        return;
    }
    const rapidjson::Value* blocks = api_json::member(document, "blocks");
    if (blocks == nullptr || !blocks->IsArray()) {
        addFinding(FindingKind::Document, place, "the course document has no \"blocks\" array");
        return;
    }
    addFieldFaults(field_kinds::courseDocument(document), place);
    // Runs on the raw blocks, ahead of the walk over the parsed themes, so the field faults of all
    // entries are recorded even for entries whose lesson is not walked below.
    checkLessonEntries(*blocks, preview.key);
    WalkedCourse course;
    course.info = ApiManager::parseCourseInfo(*blocks, preview.key);
    if (course.info.blocks.empty()) {
        addFinding(FindingKind::Document, place, "the course has no themes");
    }
    // The total is announced before the first lesson is walked. The loop below then makes exactly
    // one show call with `true` per entry, including entries without an id and lessons met before,
    // so both counts agree.
    for (const CourseBlock& theme : course.info.blocks) {
        progress_.addLessons(theme.lessons.size());
    }
    for (size_t t = 0; t < course.info.blocks.size(); ++t) {
        const CourseBlock& theme = course.info.blocks[t];
        const std::string themeName = "theme " + std::to_string(t);
        if (theme.title.empty()) {
            addFinding(FindingKind::Document, place, themeName + " has no title");
        }
        if (theme.lessons.empty()) {
            addFinding(FindingKind::Document, place, themeName + " has no lessons");
        }
        for (const CourseBlockLesson& entry : theme.lessons) {
            const FindingPlace at{preview.key, std::to_string(entry.lesson_id), "", ""};
            // An id of -1 means none was read, so there is no document to request. The finding
            // goes to the course's place, since `at` would name a lesson "-1".
            if (entry.lesson_id == -1) {
                addFinding(FindingKind::Document, place,
                           themeName + " lists a lesson without a lesson_id");
                progress_.show(themeName, true);
                continue;
            }
            if (!entry.isLesson && !entry.isTest && !entry.isExam) {
                addFinding(FindingKind::Document, at,
                           "the lesson entry has no is_test of 0, 1 or 2 (it shows as nothing)");
            }
            // A lesson with a teacher may go without a name; other entries may not.
            if (entry.lesson_name.empty() && !entry.is_talk) {
                addFinding(FindingKind::Document, at, "the lesson entry has no lesson_name");
            }
            // The outcome is cached by id alone, and a failed walk is cached as false. A lesson
            // listed again, in this course or another, is not fetched anew: its findings stand
            // under the first course that listed it, and its knowledge_count and is_talk are those
            // of that first entry.
            auto walked = walkedLessons_.find(entry.lesson_id);
            if (walked == walkedLessons_.end()) {
                walked =
                    walkedLessons_.emplace(entry.lesson_id, walkLesson(preview.key, entry)).first;
            }
            // The finishable flag is copied into every course that lists the lesson, including
            // those that found it in the cache.
            if (walked->second) {
                course.finishable.insert(entry.lesson_id);
            }
            progress_.show(preview.key + " lesson " + at.lesson, true);
        }
    }
    courses_.push_back(std::move(course));
}

void CourseWalk::checkLessonEntries(const rapidjson::Value& blocks, const std::string& course) {
    for (rapidjson::SizeType t = 0; t < blocks.Size(); ++t) {
        const rapidjson::Value* lessons = api_json::member(blocks[t], "lessons");
        if (lessons == nullptr || !lessons->IsArray()) {
            continue;
        }
        for (rapidjson::SizeType i = 0; i < lessons->Size(); ++i) {
            const rapidjson::Value& entry = (*lessons)[i];
            if (!entry.IsObject()) {
                continue;  // named with the theme's faults
            }
            // An entry without a lesson id the app reads is named by its place in the course.
            int id = -1;
            const bool identified = api_json::readInt(entry, "lesson_id", id);
            // With a readable lesson_id the fault stands at that lesson and names the bare field.
            // Without one it reads like "blocks[0].lessons[2].lesson_name", and the place holds
            // only the course.
            addFieldFaults(field_kinds::lessonEntry(entry),
                           {course, identified ? std::to_string(id) : "", "", ""},
                           identified ? ""
                                      : "blocks[" + std::to_string(t) + "].lessons[" +
                                            std::to_string(i) + "]");
        }
    }
}

// Returns whether a learner can finish the lesson, which walkCourse caches. Each early false has
// its own finding. The document's own texts and media are collected before the checks on
// knowledges, so they are kept even when those end the walk.
bool CourseWalk::walkLesson(const std::string& course, const CourseBlockLesson& entry) {
    FindingPlace place{course, std::to_string(entry.lesson_id), "", ""};
    progress_.show(course + " lesson " + place.lesson);
    rapidjson::Document document;
    if (!readDocument("/api/teacher/get_lesson.php?id=" + place.lesson, "the lesson document",
                      place, document)) {
        return false;
    }
    if (!document.IsObject()) {
        addFinding(FindingKind::Document, place, "the lesson document is not an object");
        return false;
    }
    addFieldFaults(field_kinds::lesson(document), place);
    const Lesson lesson = ApiManager::parseLesson(document);
    if (lesson.id == -1) {
        addFinding(FindingKind::Document, place,
                   "the lesson document has no id (a string of digits); the app drops it");
        return false;
    }
    // A mismatch does not stop the walk. The findings that follow keep the id from the course
    // entry, because that is the id the document was requested by.
    if (lesson.id != entry.lesson_id) {
        addFinding(FindingKind::Document, place,
                   "the lesson document is that of lesson " + std::to_string(lesson.id));
    }
    addText(lesson.description, "description", place);
    addMedium(lesson.teacher_img, MediumUse::Picture, place);
    for (const LessonWord& word : lesson.words) {
        addMedium(word.sound_url, MediumUse::Sound, place);
        addMedium(word.slow_sound_url, MediumUse::Sound, place);
    }
    // Has to come before the check for empty knowledges, which would otherwise report such a
    // lesson as one that cannot be finished.
    if (entry.is_talk) {
        // A lesson with a teacher is finished by skipping it in the list.
        return true;
    }
    if (lesson.knowledges.empty()) {
        addFinding(FindingKind::Document, place, "the lesson has no knowledges");
        return false;
    }
    // The cast turns a negative count into a very large one, so it also shows up as a mismatch.
    if (static_cast<size_t>(entry.knowledge_count) != lesson.knowledges.size()) {
        addFinding(FindingKind::Document, place,
                   "the course gives knowledge_count " + std::to_string(entry.knowledge_count) +
                       ", the lesson has " + std::to_string(lesson.knowledges.size()) +
                       " knowledges (the progress shown is wrong)");
    }
    // Every knowledge as the document gives it, also one the app drops for its id, so that no
    // fault hides behind another; whether the lesson can be finished is the app's view.
    const rapidjson::Value& knowledges = document["knowledges"];
    for (rapidjson::SizeType k = 0; k < knowledges.Size(); ++k) {
        if (!knowledges[k].IsObject()) {
            continue;  // named with the lesson's faults
        }
        const LessonKnowledge knowledge = ApiManager::parseLessonKnowledge(knowledges[k]);
        // `place` is reused from one knowledge to the next, so its knowledge is set anew each
        // time. The third knowledge without a readable id is named "knowledges[2]".
        place.knowledge = knowledge.id != -1 ? std::to_string(knowledge.id)
                                             : "knowledges[" + std::to_string(k) + "]";
        addFieldFaults(field_kinds::knowledge(knowledges[k]), place);
        walkKnowledge(knowledge, place);
        walkItems(knowledges[k], place, isGraded(lesson, knowledge.id));
    }
    // Takes the parsed lesson rather than the raw array, so a knowledge the app drops can neither
    // save nor block the lesson.
    return isFinishable(lesson, place);
}

// Goes through all knowledges instead of stopping at the first obstacle, so that each one gets its
// finding. `place` is taken by value because its knowledge is overwritten here.
bool CourseWalk::isFinishable(const Lesson& lesson, FindingPlace place) {
    bool finishable = true;
    for (size_t k = 0; k < lesson.knowledges.size(); ++k) {
        const LessonKnowledge& knowledge = lesson.knowledges[k];
        place.knowledge = std::to_string(knowledge.id);
        const bool last = k + 1 == lesson.knowledges.size();
        if (knowledge.tests.empty()) {
            if (last) {
                addFinding(FindingKind::Document, place,
                           "the last knowledge has no exercises: its button leads back to the "
                           "first knowledge, so the lesson is never finished");
                finishable = false;
            }
            // none_of is true for an empty list. Without this continue, an empty knowledge in the
            // middle of a test would block the lesson, and an empty last one would be reported
            // twice.
            continue;
        }
        // One exercise that can be shown is enough; the others are reported one by one in walkItem
        // without affecting this result.
        if (isGraded(lesson, knowledge.id) &&
            std::none_of(
                knowledge.tests.begin(), knowledge.tests.end(),
                [](const LessonKnowledgeTest& item) { return canShowTrainingItem(item); })) {
            addFinding(FindingKind::Document, place,
                       "no exercise of this graded knowledge can be shown: the training says "
                       "\"В этом уроке пока нет материалов\", so the lesson is never finished");
            finishable = false;
        }
    }
    return finishable;
}

void CourseWalk::walkItems(const rapidjson::Value& knowledge, const FindingPlace& place,
                           bool graded) {
    const rapidjson::Value* tests = api_json::member(knowledge, "test");
    if (tests == nullptr || !tests->IsArray()) {
        return;  // named with the knowledge's faults
    }
    FindingPlace itemPlace = place;
    // Lives outside the loop, so numbering also runs on across elements that repeat an id. If one
    // element with id 7 expands to two items and a later one is also 7, the names are "7", "7#2"
    // and "7#3".
    std::map<std::string, int> seen;
    for (rapidjson::SizeType i = 0; i < tests->Size(); ++i) {
        const rapidjson::Value& element = (*tests)[i];
        if (!element.IsObject()) {
            continue;
        }
        // An element the app drops for its id is read as if the id were readable, so that its
        // other faults show; it is named by its place in the knowledge.
        int id = -1;
        // -1 is the value for "no id", so an element that really carries it is treated as
        // unidentified too.
        const bool identified = api_json::readStringCodedInt(element, "id", id) && id != -1;
        const std::string name =
            identified ? std::to_string(id) : "test[" + std::to_string(i) + "]";
        itemPlace.item = name;
        // Field faults belong to the element as a whole, so they are added once under the plain
        // name, before it expands into items.
        addFieldFaults(field_kinds::testElement(element), itemPlace);
        rapidjson::Document readable;
        // The element is const and belongs to the lesson's document, so the id is replaced in a
        // deep copy with its own allocator.
        readable.CopyFrom(element, readable.GetAllocator());
        if (!identified) {
            readable.RemoveMember("id");
            readable.AddMember("id", "0", readable.GetAllocator());
        }
        const rapidjson::Value* type = api_json::member(element, "type");
        // Absent and null count as a missing type. The flag only selects the wording in walkItem.
        const bool typeIsString = type == nullptr || type->IsNull() || type->IsString();
        for (const LessonKnowledgeTest& item : ApiManager::parseLessonKnowledgeTest(readable)) {
            // Items expanded from one element share its id: the second is "id#2".
            const int count = ++seen[name];
            itemPlace.item = count > 1 ? name + "#" + std::to_string(count) : name;
            walkItem(item, itemPlace, graded, typeIsString);
        }
    }
}

void CourseWalk::walkKnowledge(const LessonKnowledge& knowledge, FindingPlace place) {
    if (knowledge.video_url.empty()) {
        addFinding(FindingKind::Document, place, "the knowledge has no video_url");
    }
    // addMedium drops empty addresses, so a missing low-quality video goes unreported, unlike a
    // missing main video.
    addMedium(knowledge.video_url, MediumUse::Video, place);
    addMedium(knowledge.video_url_low, MediumUse::Video, place);
    addText(knowledge.board_text1, "board_text1", place);
    addText(knowledge.board_text2, "board_text2", place);
    addText(knowledge.board_text3, "board_text3", place);
}

// Media are collected before the item is judged, so the sounds and pictures of an item that cannot
// be shown are still checked later.
void CourseWalk::walkItem(const LessonKnowledgeTest& item, const FindingPlace& place, bool graded,
                          bool typeIsString) {
    addMedium(item.question_voice_url, MediumUse::Sound, place);
    addMedium(item.voice_url, MediumUse::Sound, place);
    const TrainingItemContent content = readTrainingItem(item);
    addRecordMedia(content.record, place);
    if (canShowTrainingItem(content)) {
        return;
    }
    // What a run does with an item it cannot show.
    const std::string outcome =
        graded ? "; a graded run leaves it out" : "; the training passes it as answered";
    // Comes before the switch, since a message quoting an empty type would tell nothing.
    if (item.type.empty()) {
        addFinding(FindingKind::ItemUnknownType, place,
                   std::string(typeIsString ? "it has no type" : "its type is not a string") +
                       ", so it names no exercise format" + outcome);
        return;
    }
    switch (content.status) {
        case TrainingItemStatus::Unreadable:
            addFinding(FindingKind::ItemUnreadable, place,
                       "type \"" + item.type + "\": its data is empty or not JSON" + outcome);
            return;
        case TrainingItemStatus::UnknownType:
            addFinding(FindingKind::ItemUnknownType, place,
                       "type \"" + item.type + "\" names no exercise format" + outcome);
            return;
        // Reached only when canShowTrainingItem refused the content although a card was chosen for
        // it.
        case TrainingItemStatus::Card:
            addFinding(FindingKind::ItemUnfinishable, place,
                       "type \"" + item.type + "\": a learner cannot finish its " +
                           cardName(content.card) + " card" + outcome);
            return;
    }
}

// Collects from whichever record the variant holds, through the first get_if that is not null. A
// record of some other alternative adds nothing.
void CourseWalk::addRecordMedia(const TrainingRecord& record, const FindingPlace& place) {
    const auto sounds = [&](const std::vector<std::string>& urls) {
        for (const std::string& url : urls) {
            addMedium(url, MediumUse::Sound, place);
        }
    };
    const auto common = [&](const std::string& sound, const std::string& image,
                            const std::string& video) {
        addMedium(sound, MediumUse::Sound, place);
        addMedium(image, MediumUse::Picture, place);
        addMedium(video, MediumUse::Video, place);
    };
    if (const auto* z = std::get_if<Zintra>(&record)) {
        common(z->sound, z->image, z->video);
        addMedium(z->voice, MediumUse::Sound, place);
        sounds(z->rightVoices);
        for (const std::string& url : z->answerImages) {
            addMedium(url, MediumUse::Picture, place);
        }
        // Options and tiles: a sound address plays, a picture address shows (the cards' rule).
        for (const std::string& answer : z->answers) {
            // Sound is tested first, so an address matching both tests counts as a sound. An
            // answer that matches neither is plain text and names no medium.
            if (isSoundAddress(answer)) {
                addMedium(answer, MediumUse::Sound, place);
            } else if (isPictureAddress(answer)) {
                addMedium(answer, MediumUse::Picture, place);
            }
        }
        addText(z->text, "text", place);
    } else if (const auto* s = std::get_if<SelectText>(&record)) {
        common(s->sound, s->image, s->video);
        addMedium(s->voice, MediumUse::Sound, place);
    } else if (const auto* t = std::get_if<TextTranslate>(&record)) {
        common(t->sound, t->image, t->video);
        sounds(t->rightVoices);
        addText(t->text, "text", place);
    } else if (const auto* p = std::get_if<PhraseList>(&record)) {
        // Only the first half of a pair is tested for an address; the second half is not
        // collected.
        for (const Phrases& pair : p->pairs) {
            if (isSoundAddress(pair.first)) {
                addMedium(pair.first, MediumUse::Sound, place);
            } else if (isPictureAddress(pair.first)) {
                addMedium(pair.first, MediumUse::Picture, place);
            }
            addMedium(pair.voice, MediumUse::Sound, place);
        }
    } else if (const auto* l = std::get_if<Listening>(&record)) {
        common(l->sound, l->image, l->video);
        sounds(l->rightVoices);
        sounds(l->phraseVoices);
    }
}
