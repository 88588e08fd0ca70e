#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/core/ProgressRule.h"

namespace server {

// The course as read from a catalog folder at start-up:
//   course_list.json     the course-list reply (an array of course previews)
//   levels/<key>.json    one course document per course key ("blocks": themes with lessons)
//   lessons/<id>.json    one lesson document per lesson id
//   words.json           an object mapping a lower-case word to its word document
// Every string value that starts with "/media/" is rewritten to the media base URL + that
// path. Immutable after `load`, so any thread may read it.
class ContentStore {
public:
    // A course's counted lessons: published entries of its themes whose lesson document has
    // knowledges, in theme order.
    struct CourseLessons {
        std::vector<int> lessonIds;
        // Every entry's lesson, counted or not (a teacher lesson a passed exam completes).
        std::vector<int> entryIds;
    };

    // False with `error` set when the catalog cannot be read; a document that does not parse
    // is an error too, so that a broken course is noticed at start rather than served.
    bool load(const std::string& catalogDir, const std::string& mediaBaseUrl, std::string& error);

    const rapidjson::Document& courseList() const { return courseList_; }
    // nullptr for an unknown key.
    const rapidjson::Document* level(const std::string& key) const;
    // The keys of every course document, sorted.
    std::vector<std::string> levelKeys() const;
    const rapidjson::Document* lesson(int id) const;
    // The lesson document as compact JSON; nullptr for an unknown id.
    const std::string* lessonJson(int id) const;
    // The word document as compact JSON; nullptr when the dictionary lacks it.
    const std::string* wordJson(const std::string& lowerCaseWord) const;
    // A lesson's knowledges, and whether a course names it a test or an exam (no knowledges
    // for an unknown lesson).
    const LessonShape& shapeOf(int lessonId) const;
    // The tests and exams after a lesson in the themes that hold it, in theme order.
    const std::vector<const LessonShape*>& gradedAfter(int lessonId) const;
    // Whether a lesson document of the course has a knowledge with this id.
    bool hasKnowledge(int knowledgeId) const { return knowledgeIds_.count(knowledgeId) != 0; }
    const CourseLessons& lessonsOfCourse(const std::string& key) const;

private:
    rapidjson::Document courseList_;
    std::map<std::string, std::unique_ptr<rapidjson::Document>> levels_;
    std::map<int, std::unique_ptr<rapidjson::Document>> lessons_;
    std::map<int, std::string> lessonJson_;
    std::map<std::string, std::string> words_;
    std::map<int, LessonShape> shapes_;
    std::map<int, std::vector<const LessonShape*>> gradedAfter_;
    std::set<int> knowledgeIds_;
    std::map<std::string, CourseLessons> courseLessons_;
};

// Reads a JSON member that may be an integer or a string-coded integer (documents use both);
// -1 when it is neither.
int jsonId(const rapidjson::Value& object, const char* member);

// Calls `visit` with the object entries of each theme's "lessons" in a course document, one
// theme at a time, in order.
void forEachTheme(rapidjson::Value& level,
                  const std::function<void(std::vector<rapidjson::Value*>& entries)>& visit);
// Calls `visit` with every object entry of every theme's "lessons" in a course document.
void forEachLessonEntry(rapidjson::Value& level,
                        const std::function<void(rapidjson::Value& entry)>& visit);

// Compact JSON text of a value.
std::string toJson(const rapidjson::Value& value);

}  // namespace server
