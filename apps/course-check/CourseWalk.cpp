#include "CourseWalk.h"

#include <curl/curl.h>

#include <variant>

#include "api/ApiManager.h"
#include "api/JsonRead.h"

namespace {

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

std::string escaped(const std::string& value) {
    char* out = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    std::string text = out != nullptr ? out : "";
    curl_free(out);
    return text;
}

bool isSoundAddress(const std::string& text) {
    return text.find(".m4a") != std::string::npos;
}

bool isPictureAddress(const std::string& text) {
    return text.find("jpg") != std::string::npos;
}

}  // namespace

CourseWalk::CourseWalk(const Fetcher& fetcher, std::string baseUrl, WalkProgress& progress)
    : fetcher_(fetcher), baseUrl_(std::move(baseUrl)), progress_(progress) {}

void CourseWalk::addFinding(FindingKind kind, const FindingPlace& place, const std::string& detail,
                            const std::string& url) {
    findings_.push_back({kind, place, url, detail});
}

void CourseWalk::addMedium(const std::string& url, MediumUse use, const FindingPlace& place) {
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
    const Fetcher::Reply reply = fetcher_.get(baseUrl_ + path);
    if (!reply.transferred) {
        addFinding(FindingKind::Document, place, what + " did not arrive: " + reply.error);
        return false;
    }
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

void CourseWalk::run() {
    rapidjson::Document list;
    if (!readDocument("/api/teacher/get_level_list.php", "the course list", {}, list)) {
        return;
    }
    if (!list.IsArray()) {
        addFinding(FindingKind::Document, {}, "the course list is not an array");
        return;
    }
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
    for (const CoursePreviewInfo& preview : previews) {
        walkCourse(preview);
    }
}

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
    WalkedCourse course;
    course.info = ApiManager::parseCourseInfo(*blocks, preview.key);
    if (course.info.blocks.empty()) {
        addFinding(FindingKind::Document, place, "the course has no themes");
    }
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
            if (entry.lesson_name.empty() && !entry.is_talk) {
                addFinding(FindingKind::Document, at, "the lesson entry has no lesson_name");
            }
            auto walked = walkedLessons_.find(entry.lesson_id);
            if (walked == walkedLessons_.end()) {
                walked =
                    walkedLessons_.emplace(entry.lesson_id, walkLesson(preview.key, entry)).first;
            }
            if (walked->second) {
                course.finishable.insert(entry.lesson_id);
            }
            progress_.show(preview.key + " lesson " + at.lesson, true);
        }
    }
    courses_.push_back(std::move(course));
}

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
    const Lesson lesson = ApiManager::parseLesson(document);
    if (lesson.id == -1) {
        addFinding(FindingKind::Document, place,
                   "the lesson document has no id (a string of digits); the app drops it");
        return false;
    }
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
    if (entry.is_talk) {
        // A lesson with a teacher is finished by skipping it in the list.
        return true;
    }
    if (lesson.knowledges.empty()) {
        addFinding(FindingKind::Document, place, "the lesson has no knowledges");
        return false;
    }
    if (static_cast<size_t>(entry.knowledge_count) != lesson.knowledges.size()) {
        addFinding(FindingKind::Document, place,
                   "the course gives knowledge_count " + std::to_string(entry.knowledge_count) +
                       ", the lesson has " + std::to_string(lesson.knowledges.size()) +
                       " knowledges (the progress shown is wrong)");
    }
    bool finishable = true;
    for (const LessonKnowledge& knowledge : lesson.knowledges) {
        place.knowledge = std::to_string(knowledge.id);
        walkKnowledge(knowledge, place);
        FindingPlace itemPlace = place;
        std::map<int, int> seen;
        for (const LessonKnowledgeTest& item : knowledge.tests) {
            // Items expanded from one element share its id: the second is "id#2".
            const int count = ++seen[item.id];
            itemPlace.item = std::to_string(item.id);
            if (count > 1) {
                itemPlace.item += '#';
                itemPlace.item += std::to_string(count);
            }
            finishable = walkItem(item, itemPlace) && finishable;
        }
    }
    return finishable;
}

void CourseWalk::walkKnowledge(const LessonKnowledge& knowledge, FindingPlace place) {
    if (knowledge.video_url.empty()) {
        addFinding(FindingKind::Document, place, "the knowledge has no video_url");
    }
    addMedium(knowledge.video_url, MediumUse::Video, place);
    addMedium(knowledge.video_url_low, MediumUse::Video, place);
    addText(knowledge.board_text1, "board_text1", place);
    addText(knowledge.board_text2, "board_text2", place);
    addText(knowledge.board_text3, "board_text3", place);
}

bool CourseWalk::walkItem(const LessonKnowledgeTest& item, const FindingPlace& place) {
    addMedium(item.question_voice_url, MediumUse::Sound, place);
    addMedium(item.voice_url, MediumUse::Sound, place);
    const TrainingItemContent content = readTrainingItem(item);
    switch (content.status) {
        case TrainingItemStatus::Unreadable:
            addFinding(FindingKind::ItemUnreadable, place,
                       "type \"" + item.type + "\": its data is empty or not JSON");
            return true;  // the session skips it
        case TrainingItemStatus::UnknownType:
            addFinding(FindingKind::ItemUnknownType, place,
                       "type \"" + item.type + "\" names no exercise format");
            return true;
        case TrainingItemStatus::Card:
            break;
    }
    addRecordMedia(content.record, place);
    if (canShowTrainingItem(content)) {
        return true;
    }
    addFinding(FindingKind::ItemUnfinishable, place,
               "type \"" + item.type + "\": a learner cannot finish its " + cardName(content.card) +
                   " card");
    return false;
}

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
