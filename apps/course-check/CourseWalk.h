#pragma once

#include <rapidjson/document.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fetcher.h"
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
    // holds no item a learner would be stuck at.
    std::set<int> finishable;
};

// Walks every course, theme, lesson, knowledge and exercise item the server offers. Documents
// are read with the API client's own parsers and items with the training reader, so that what
// is found here is what the app would meet. Records the findings of documents and items, and
// collects the media and marked-up texts the documents name for the later checks.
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
    void walkKnowledge(const LessonKnowledge& knowledge, FindingPlace place);
    // Whether a learner can get past the item (the session skips items it cannot read).
    bool walkItem(const LessonKnowledgeTest& item, const FindingPlace& place);
    void addRecordMedia(const TrainingRecord& record, const FindingPlace& place);

    void addFinding(FindingKind kind, const FindingPlace& place, const std::string& detail,
                    const std::string& url = "");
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
