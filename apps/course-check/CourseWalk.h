#pragma once

#include <rapidjson/document.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fetcher.h"
#include "FieldKinds.h"
#include "Finding.h"
#include "WalkProgress.h"
#include "api/ContentRecords.h"
#include "training/TrainingItemReader.h"

// How a medium is used where it is named: the check it must pass.
enum class MediumUse { Picture, Video, Sound };

// One place where a document names a medium.
struct MediumReference {
    std::string url;
    MediumUse use = MediumUse::Picture;
    FindingPlace place;
};

// One marked-up text of a document: a board text, a description, a task text.
struct MarkedUpText {
    std::string text;
    std::string field;  // where it stands, e.g. "board_text2"
    FindingPlace place;
};

// One course as the walk read it, for the learning-order check.
struct WalkedCourse {
    CourseInfo info;
    // Lesson ids whose document was read, has knowledges (or is a lesson with a teacher) and
    // can be finished by a learner (see CourseWalk::isFinishable).
    std::set<int> finishable;
};

// Walks every course, theme, lesson, knowledge and exercise item the server offers. Documents
// are read with the API client's own parsers and items with the training reader, so that what
// is found here is what the app would meet; the kinds of their fields are checked on the
// documents as they came (field_kinds), where the parsers would pass over them in silence.
// Records the findings of documents and items, and collects the media and marked-up texts the
// documents name for the later checks.
// Main thread.
class CourseWalk {
public:
    CourseWalk(const Fetcher& fetcher, std::string baseUrl, WalkProgress& progress);

    void run();

    const std::vector<Finding>& findings() const { return findings_; }
    const std::vector<MediumReference>& media() const { return media_; }
    const std::vector<MarkedUpText>& texts() const { return texts_; }
    const std::vector<WalkedCourse>& courses() const { return courses_; }
    size_t lessonCount() const { return walkedLessons_.size(); }

private:
    // The document at `path` parsed into `document`, or a finding about it and false.
    bool readDocument(const std::string& path, const std::string& what, const FindingPlace& place,
                      rapidjson::Document& document);
    void walkCourse(const CoursePreviewInfo& preview);
    // Whether the lesson can be finished by a learner (see WalkedCourse::finishable).
    bool walkLesson(const std::string& course, const CourseBlockLesson& entry);
    // The field kinds of every entry of the course's themes, each at its lesson.
    void checkLessonEntries(const rapidjson::Value& blocks, const std::string& course);
    // Whether a learner can finish the lesson: every graded knowledge (each of a test or exam,
    // the last of a lesson) has an exercise that can be shown, and the last has exercises at
    // all. Names each knowledge that stops it.
    bool isFinishable(const Lesson& lesson, FindingPlace place);
    void walkKnowledge(const LessonKnowledge& knowledge, FindingPlace place);
    // Every element of a knowledge's raw "test", with its field kinds and its items.
    void walkItems(const rapidjson::Value& knowledge, const FindingPlace& place, bool graded);
    // An item no run can show is a finding, saying what a graded or an ordinary run does with
    // it (the one rule of canShowTrainingItem). `typeIsString`: whether the element's "type"
    // was absent or a string (else the app read no type from it).
    void walkItem(const LessonKnowledgeTest& item, const FindingPlace& place, bool graded,
                  bool typeIsString);
    void addRecordMedia(const TrainingRecord& record, const FindingPlace& place);

    void addFinding(FindingKind kind, const FindingPlace& place, const std::string& detail,
                    const std::string& url = "");
    // Each fault as a finding at `place`; `at` (the record's own place in its document, when
    // its id is not readable) is put before each field.
    void addFieldFaults(const std::vector<FieldFault>& faults, const FindingPlace& place,
                        const std::string& at = "");
    void addMedium(const std::string& url, MediumUse use, const FindingPlace& place);
    void addText(const std::string& text, const std::string& field, const FindingPlace& place);

    const Fetcher& fetcher_;
    std::string baseUrl_;
    WalkProgress& progress_;
    std::vector<Finding> findings_;
    std::vector<MediumReference> media_;
    std::vector<MarkedUpText> texts_;
    std::vector<WalkedCourse> courses_;
    // Lesson id -> whether it can be finished, for lessons already walked (a lesson listed in
    // two places is read once).
    std::map<int, bool> walkedLessons_;
};
