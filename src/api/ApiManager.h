#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/ApiManagerDelegate.h"
#include "api/ContentRecords.h"
#include "engine/network/HttpRequest.h"

// The process-wide client of the content server and the owner of all content the screens
// show: course list, courses, lessons, the server's configuration and the signed-in user.
//
// Every content request answers from memory or the document cache first when it can, then
// refreshes from the server; a refresh that follows a cache answer changes the records
// silently and calls none of the caller's callbacks. Every request ends in exactly one of its
// two callbacks unless it was answered from cache. Nothing is thrown; a document that does not
// parse leaves memory and cache as they were.
//
// Cache: the writable path + "current_user_data_cache/", one JSON document per file, written
// atomically (a killed process leaves the old or the new file). Course keys come from the
// server, so they are encoded into file names (`cacheFileKey`) and can never leave the folder.
//
// Main thread only; HTTP replies arrive on the main thread.
class ApiManager {
public:
    using Callback = std::function<void()>;
    using WordCallback = std::function<void(const KnowledgeWord&)>;

    // The records, as the product names them.
    using CoursePreviewInfo = ::CoursePreviewInfo;
    using CourseInfo = ::CourseInfo;
    using CourseBlock = ::CourseBlock;
    using CourseBlockLesson = ::CourseBlockLesson;
    using Lesson = ::Lesson;
    using LessonKnowledge = ::LessonKnowledge;
    using LessonKnowledgeTest = ::LessonKnowledgeTest;
    using LessonWord = ::LessonWord;
    using KnowledgeWord = ::KnowledgeWord;
    using TeacherConfig = ::TeacherConfig;
    using TeacherUserInfo = ::TeacherUserInfo;
    using UserStatsInfo = ::UserStatsInfo;

    // Created on first use, which reads the cached user and configuration (`initManager`).
    static ApiManager* getInstance();
    // Drops the instance (tests: the next getInstance() starts afresh from the cache).
    static void destroyInstance();

    // The shell's side of the client (update popup, intro, analytics); not owned.
    void setDelegate(ApiManagerDelegate* delegate) { delegate_ = delegate; }
    // Runs after every course document that was received and parsed; the progress sync queue
    // and the review log install themselves here, each under its own name, so that pending
    // results and reviews go out with each refresh. A handler set again replaces its earlier one.
    void setCourseReceivedHandler(const std::string& name, Callback handler) {
        courseReceived_[name] = std::move(handler);
    }

    // --- requests ---
    // Course list, then all courses; `error` when the list request fails.
    void updateProgress(Callback success, Callback error);
    void requestCourseList(Callback success, Callback error);
    // Every course of the list, in list order; the caller hears only the last course's
    // outcome. `error` at once when the list is empty.
    void requestAllCourses(Callback success, Callback error);
    // `isLast`: this course ends a refresh; a reply without a user then signs out. Only a reply
    // with at least one theme replaces the cached course file.
    void requestCourse(const std::string& key, Callback success, Callback error,
                       bool isLast = false);
    void requestLesson(const std::string& lessonId, Callback success, Callback error);
    // The word is sent URL-encoded; words are neither kept nor cached.
    void requestKnowledgeWord(const std::string& word, WordCallback success, Callback error);
    // Fire-and-forget notices; their replies are ignored.
    void sendCancelTalkLesson(int lessonId);
    void sendActivationEmail();
    // The same, telling the caller whether the server accepted it: `success` for a JSON reply
    // without "error", `error` for anything else.
    void sendActivationEmail(Callback success, Callback error);

    // --- records (copies) ---
    std::vector<CoursePreviewInfo> getCoursePreviews() const { return coursePreviews; }
    // A default record (empty key, no themes) when absent.
    CourseInfo getCourseInfo(const std::string& key) const;
    // The held course itself, or null; valid until the next course reply or sign-out. For
    // read-only walks that must not copy the course on every query.
    const CourseInfo* findCourseInfo(const std::string& key) const;
    // A default record (empty key) when absent.
    CoursePreviewInfo getCoursePreviewInfo(const std::string& key) const;
    // A default record (id -1) when absent.
    Lesson getLessonInfo(int lessonId) const;
    bool isSignedIn() const { return userInfo.ID != -1; }

    // --- sign-out ---
    // Site sign-out, cache and records dropped, social networks signed out, settings store
    // wiped, cookies cleared. `teacherConfig` and `minVersionPopupShown` stay.
    void logout();
    // Removes the cache folder, signs the user out in memory and drops every record.
    void resetLogin();

    // --- cache files ---
    std::string getCacheDirectory() const;
    // The file's text up to its first NUL byte; "" when missing or unreadable.
    std::string getData(const std::string& fileName) const;
    // The cached document of `fileName` parsed into `document`; false when there is none. A
    // file that does not parse or is larger than `documentMaxBytes` is set aside (renamed to
    // <name>.unreadable, logged), so a damaged cache costs one start nothing but the cache.
    bool readCachedDocument(const std::string& fileName, rapidjson::Document& document) const;
    // The largest document reply taken, and cached file read: the build setting
    // "document_reply_max_bytes" (32 MiB by default, far above any real course).
    static size_t documentMaxBytes();
    // Replaces the file atomically, creating the folder; a failed write changes nothing and
    // reports nothing.
    void saveData(const std::string& text, const std::string& fileName) const;
    std::string getCourseListData() const;
    std::string getTeacherUserData() const;
    std::string getTeacherConfigData() const;
    std::string getCourseData(const std::string& key) const;
    std::string getLessonData(int lessonId) const;
    void saveCourseListData(const std::string& text) const;
    void saveTeacherUserData(const std::string& text) const;
    void saveTeacherConfigData(const std::string& text) const;
    void saveCourseData(const std::string& text, const std::string& key) const;
    void saveLessonData(const std::string& text, int lessonId) const;
    // The course key as it appears in "level<key>.json": letters, digits, "_" and "-" stay as
    // they are, every other byte becomes "%" and two upper-case hex digits, so that no key
    // can name another folder or file.
    static std::string cacheFileKey(const std::string& key);

    // --- parsers: lenient, never fail; each returns a new record ---
    static CoursePreviewInfo parseCoursePreviewInfo(const rapidjson::Value& json);
    static CourseInfo parseCourseInfo(const rapidjson::Value& blocks, const std::string& key);
    static CourseBlock parseCourseBlock(const rapidjson::Value& json);
    static CourseBlockLesson parseCourseBlockLesson(const rapidjson::Value& json);
    static Lesson parseLesson(const rapidjson::Value& json);
    static LessonKnowledge parseLessonKnowledge(const rapidjson::Value& json);
    // One "test" element expands to zero or more records (several items, big-text tests);
    // only records whose id is not -1 are returned, in order.
    static std::vector<LessonKnowledgeTest> parseLessonKnowledgeTest(const rapidjson::Value& json);
    static LessonKnowledgeTest parseLessonKnowledgeTestWithBigText(const rapidjson::Value& json,
                                                                   const std::string& typeKey,
                                                                   size_t itemIndex);
    static LessonWord parseLessonWord(const rapidjson::Value& json);
    // The word document: "word_en", "word_ru", "fast", "slow" (strings only).
    static KnowledgeWord parseKnowledgeWord(const rapidjson::Value& json);
    static TeacherConfig parseTeacherConfig(const rapidjson::Value& json);
    static TeacherUserInfo parseTeacherUserInfo(const rapidjson::Value& json);
    // The course list array: every object element whose key is not empty, in order.
    static std::vector<CoursePreviewInfo> parseCourseList(const rapidjson::Value& array);

    // Read directly by other parts.
    TeacherConfig teacherConfig;
    TeacherUserInfo userInfo;
    bool minVersionPopupShown = false;

private:
    ApiManager();
    ApiManager(const ApiManager&) = delete;
    ApiManager& operator=(const ApiManager&) = delete;

    void initManager();
    static bool emptySceneShown();
    // Sends a GET of base URL + `path`; queued unless `immediate`.
    static void sendGet(const std::string& path, bool immediate, const std::string& tag,
                        std::function<void(const engine::HttpResponse&)> onReply);

    void handleCourseListReply(const engine::HttpResponse& response, const Callback& success,
                               const Callback& error);
    void handleCourseReply(const engine::HttpResponse& response, const std::string& key,
                           const Callback& success, const Callback& error, bool isLast);
    void handleLessonReply(const engine::HttpResponse& response, const Callback& success,
                           const Callback& error);
    // Replaces every entry with the course's key by the course (appended at the end).
    void storeCourse(CourseInfo course);
    void storeLesson(Lesson lesson);
    // The lesson from its cached document, or from the copy kept with its media; true when it
    // is now held.
    bool answerLessonFromCache(int id);

    std::vector<CoursePreviewInfo> coursePreviews;
    std::vector<CourseInfo> courses;
    std::vector<Lesson> lessons;
    ApiManagerDelegate* delegate_ = nullptr;
    std::map<std::string, Callback> courseReceived_;
};
