/*
 * Fetches course lists, courses, lessons and words from the content server, parses the JSON
 * replies into in-memory records and mirrors accepted documents as cache files. A request for the
 * course list, a course or a lesson first looks for a local answer, then always sends a GET whose
 * reply goes to a matching handle method, which stores the records and writes the cache. Course
 * replies also carry the configuration and the user, so they drive the version popup and sign-out.
 * Reply callbacks that need the records look the singleton up again instead of holding a pointer
 * to it.
 */
#include "api/ApiManager.h"

#include <algorithm>
#include <cstdio>

#include "api/BaseUrlHelper.h"
#include "api/CookiesHelper.h"
#include "api/JsonRead.h"
#include "api/SocialHelper.h"
#include "api/ZintraStringUtils.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ReadBack.h"
#include "engine/storage/SettingsStore.h"

namespace {

// A plain pointer without a lock, which relies on all access coming from the main thread.
ApiManager* instance = nullptr;

const char* const kCacheFolder = "current_user_data_cache/";
const char* const kCourseListFile = "course_list.json";
const char* const kUserFile = "user_data.json";
const char* const kConfigFile = "config_data.json";

// Document replies and cached files larger than this are refused, unless the build says
// otherwise.
constexpr int kDocumentMaxBytes = 32 << 20;

// Stands in for a callback that must stay silent. Calling an empty std::function throws, so the
// request methods assign this instead of clearing the callback, and the reply handlers can call
// theirs without a check.
void doNothing() {}

// The key goes through the file-name encoding here, so reading and writing a course agree on its
// name: key "A1" gives "levelA1.json".
std::string courseFileName(const std::string& key) {
    return "level" + ApiManager::cacheFileKey(key) + ".json";
}

// A decimal number holds no character that needs encoding, so id 12 gives "lesson12.json"
// directly.
std::string lessonFileName(int lessonId) {
    return "lesson" + std::to_string(lessonId) + ".json";
}

// A reply that arrived and holds valid JSON: its body and the parsed document. False for a
// failed transfer, an error status or a body that does not parse.
bool parseReply(const engine::HttpResponse& response, std::string& body,
                rapidjson::Document& document) {
    if (!response.succeed) {
        return false;
    }
    // The text is kept beside the parsed tree because the list, course and lesson handlers write
    // this very body to the cache.
    body.assign(response.data.begin(), response.data.end());
    return api_json::parseDocument(body, document);
}

}  // namespace

ApiManager* ApiManager::getInstance() {
    if (instance == nullptr) {
        instance = new ApiManager();
        instance->initManager();
    }
    return instance;
}

// A reply that arrives afterwards does not reach freed memory: its callback asks getInstance() and
// so works on a newly created object. Calling this without an instance is harmless, as deleting
// null does nothing.
void ApiManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

ApiManager::ApiManager() = default;

// Restores who was signed in and the last configuration before any request is made. A missing
// file, or one whose top level is not an object, leaves the default record in place. Courses and
// lessons are not loaded here; they are read when first requested.
void ApiManager::initManager() {
    rapidjson::Document document;
    if (readCachedDocument(kUserFile, document) && document.IsObject()) {
        userInfo = parseTeacherUserInfo(document);
    }
    if (readCachedDocument(kConfigFile, document) && document.IsObject()) {
        teacherConfig = parseTeacherConfig(document);
    }
}

// False until the setting is stored. While it is false, the course list and course requests still
// load their cached records but make the caller wait for the server's reply.
bool ApiManager::emptySceneShown() {
    return engine::SettingsStore::getInstance().getBool("empty_scene_shown", false);
}

void ApiManager::sendGet(const std::string& path, bool immediate, const std::string& tag,
                         std::function<void(const engine::HttpResponse&)> onReply) {
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = BaseUrlHelper::getBaseUrl() + path;
    request->type = engine::HttpRequest::Type::Get;
    request->tag = tag;
    // The same limit applies when a cached document is read back, so a reply body small enough to
    // be accepted here is not refused for its size later.
    request->maxReplyBytes = documentMaxBytes();
    request->callback = std::move(onReply);
    auto& client = engine::HttpClient::getInstance();
    if (immediate) {
        client.sendImmediate(request);
    } else {
        client.send(request);
    }
}

// --- course list ---

void ApiManager::updateProgress(Callback success, Callback error) {
    // When the list is answered from cache, this callback runs before the list's own GET is sent,
    // so the courses requested are those of the cached list. Otherwise it runs once the list reply
    // has been handled. A failure of either step reaches the same `error`.
    requestCourseList(
        [success, error] { ApiManager::getInstance()->requestAllCourses(success, error); }, error);
}

// The cached list replaces the one in memory even if the caller is not answered from it. In that
// case a failed transfer still reports `error`, although the previews are filled.
void ApiManager::requestCourseList(Callback success, Callback error) {
    ENGINE_ASSERT_MAIN_THREAD();
    bool answeredFromCache = false;
    rapidjson::Document document;
    if (readCachedDocument(kCourseListFile, document) && document.IsArray()) {
        coursePreviews = parseCourseList(document);
        answeredFromCache = !coursePreviews.empty();
    }
    const bool quiet = answeredFromCache && emptySceneShown();
    if (quiet) {
        // Runs before this method returns, so callers must be ready for a callback during their
        // own call. Both callbacks are replaced before the lambda below copies them; otherwise the
        // refresh would answer the caller a second time.
        success();
        success = doNothing;
        error = doNothing;
    }
    sendGet("/api/teacher/get_level_list.php", false, "",
            [success, error](const engine::HttpResponse& response) {
                ApiManager::getInstance()->handleCourseListReply(response, success, error);
            });
}

void ApiManager::handleCourseListReply(const engine::HttpResponse& response,
                                       const Callback& success, const Callback& error) {
    std::string body;
    rapidjson::Document document;
    if (!parseReply(response, body, document)) {
        error();
        return;
    }
    // Valid JSON that is not an array leaves the list untouched and still counts as success. An
    // array without usable entries empties the list in memory but does not overwrite the cached
    // file, so the next start can still show the earlier list.
    if (document.IsArray()) {
        coursePreviews = parseCourseList(document);
        if (!coursePreviews.empty()) {
            saveCourseListData(body);
        }
    }
    success();
}

void ApiManager::requestAllCourses(Callback success, Callback error) {
    ENGINE_ASSERT_MAIN_THREAD();
    // With no entries there is no last course to carry the outcome, so the caller would otherwise
    // never be answered.
    if (coursePreviews.empty()) {
        error();
        return;
    }
    // A copy: a course answered from cache calls back at once, and that callback may change
    // the list while it is walked.
    const auto previews = coursePreviews;
    for (size_t i = 0; i < previews.size(); ++i) {
        // With three previews only index 2 gets the caller's callbacks and the sign-out check.
        // Failures of courses 0 and 1 go unreported, and `success` does not promise that their
        // replies have arrived.
        const bool isLast = i + 1 == previews.size();
        if (isLast) {
            requestCourse(previews[i].key, success, error, true);
        } else {
            requestCourse(previews[i].key, doNothing, doNothing, false);
        }
    }
}

// --- one course ---

void ApiManager::requestCourse(const std::string& key, Callback success, Callback error,
                               bool isLast) {
    ENGINE_ASSERT_MAIN_THREAD();
    bool answeredFromCache = false;
    // A course already in memory is at least as recent as its file, so the file is read only when
    // the key is not held.
    const bool held = std::any_of(courses.begin(), courses.end(),
                                  [&](const CourseInfo& course) { return course.key == key; });
    if (held) {
        answeredFromCache = true;
    } else {
        rapidjson::Document document;
        if (readCachedDocument(courseFileName(key), document)) {
            // The cache file holds the whole reply, including "config" and "user", but only the
            // themes are taken from it. The user and configuration have files of their own, read
            // at creation.
            const auto* blocks = api_json::member(document, "blocks");
            if (blocks != nullptr && blocks->IsArray()) {
                CourseInfo course = parseCourseInfo(*blocks, key);
                // A course without themes does not count as an answer; the caller then waits for
                // the server.
                if (!course.blocks.empty()) {
                    storeCourse(std::move(course));
                    answeredFromCache = true;
                }
            }
        }
    }
    if (answeredFromCache && emptySceneShown()) {
        success();
        success = doNothing;
        error = doNothing;
    }
    // `isLast` travels with the request even when the callbacks were silenced, so a refresh
    // answered from cache can still end in a sign-out once the reply arrives.
    sendGet("/api/teacher/get_level.php?level=" + ZintraStringUtils::getURLEncoded(key), false, key,
            [key, success, error, isLast](const engine::HttpResponse& response) {
                ApiManager::getInstance()->handleCourseReply(response, key, success, error, isLast);
            });
}

// The steps are ordered: configuration and user first, then the course, so that the received
// handlers, the popup check and `success` all see the new state. The sign-out check comes last
// because it drops the records that `success` may want to read.
void ApiManager::handleCourseReply(const engine::HttpResponse& response, const std::string& key,
                                   const Callback& success, const Callback& error, bool isLast) {
    std::string body;
    rapidjson::Document document;
    if (!parseReply(response, body, document)) {
        // Returning here skips the user check below, so a lost connection or an unreadable reply
        // does not sign anyone out.
        error();
        return;
    }

    if (const auto* config = api_json::member(document, "config");
        config != nullptr && config->IsObject()) {
        teacherConfig = parseTeacherConfig(*config);
        saveTeacherConfigData(api_json::compactJson(*config));
    }

    const auto* user = api_json::member(document, "user");
    if (user != nullptr && user->IsObject()) {
        userInfo = parseTeacherUserInfo(*user);
        // A user object that yields id -1 replaces the record in memory but is neither written to
        // the cache nor reported for analytics.
        if (userInfo.ID != -1) {
            saveTeacherUserData(api_json::compactJson(*user));
            if (delegate_ != nullptr) {
                delegate_->identifyCustomer(std::to_string(userInfo.ID));
            }
        }
    } else {
        // Absent, null or of another kind: nobody is signed in; the other fields stay.
        userInfo.ID = -1;
    }

    // Only a reply with themes replaces the cached course: one without them ({} or an empty
    // "blocks") would leave the next offline start with nothing to show.
    if (const auto* blocks = api_json::member(document, "blocks");
        blocks != nullptr && blocks->IsArray()) {
        CourseInfo course = parseCourseInfo(*blocks, key);
        if (!course.blocks.empty()) {
            storeCourse(std::move(course));
            saveCourseData(body, key);
        }
    }

    // A copy: a handler may set handlers.
    const auto handlers = courseReceived_;
    // Handlers run in the order of their names, as the map is sorted. They run even if the reply
    // had no themes or no user.
    for (const auto& [name, handler] : handlers) {
        handler();
    }

    // The delegate is asked only while a minimum version is set and no popup has been shown. If it
    // declines, the flag stays false and the next course reply asks again.
    if (!teacherConfig.MinVersion.empty() && !minVersionPopupShown && delegate_ != nullptr &&
        delegate_->showMinVersionPopup(teacherConfig.MinVersion)) {
        minVersionPopupShown = true;
    }

    success();

    // Only the course that ends a refresh may sign out, so a refresh of several courses does so
    // once at most, after its caller has been told of success.
    if (isLast && userInfo.ID == -1) {
        logout();
        if (delegate_ != nullptr) {
            delegate_->showIntroAfterSignOut();
        }
    }
}

// Keeps keys unique, with the newest course at the end: storing b into a, b, c gives a, c, b.
// Erasing and appending both move entries, so a pointer from findCourseInfo must not be held
// across this call, which requestCourse also makes when it loads a course from its file.
void ApiManager::storeCourse(CourseInfo course) {
    courses.erase(std::remove_if(courses.begin(), courses.end(),
                                 [&](const CourseInfo& held) { return held.key == course.key; }),
                  courses.end());
    courses.push_back(std::move(course));
}

// --- lessons and words ---

void ApiManager::requestLesson(const std::string& lessonId, Callback success, Callback error) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Memory lookup, file name and URL all use this one number, so they cannot disagree about
    // which lesson is meant.
    const int id = api_json::atoiSaturating(lessonId);
    bool answered = std::any_of(lessons.begin(), lessons.end(),
                                [&](const Lesson& lesson) { return lesson.id == id; });
    // Unlike courses, a held or cached lesson answers the caller whatever emptySceneShown says.
    // `success` must run before it is replaced below, or the caller would hear nothing.
    if (answered) {
        success();
    } else {
        answered = answerLessonFromCache(id);
        if (answered) {
            success();
        }
    }
    if (answered) {
        success = doNothing;
        error = doNothing;
    }
    sendGet("/api/teacher/get_lesson.php?id=" + std::to_string(id), true, "",
            [success, error](const engine::HttpResponse& response) {
                ApiManager::getInstance()->handleLessonReply(response, success, error);
            });
}

bool ApiManager::answerLessonFromCache(int id) {
    rapidjson::Document document;
    if (readCachedDocument(lessonFileName(id), document) && document.IsObject()) {
        Lesson lesson = parseLesson(document);
        if (lesson.id != -1) {
            storeLesson(std::move(lesson));
            return true;
        }
    }
    // The copy kept with the lesson's media, when the cache lost its own (a sign-out): it goes
    // back into the cache too.
    const std::string kept = delegate_ != nullptr ? delegate_->storedLessonDocument(id) : "";
    // Without a delegate the text is empty and the search ends here. `document` is reused, so
    // whatever the first attempt parsed is replaced.
    if (kept.empty() || !api_json::parseDocument(kept, document) || !document.IsObject()) {
        return false;
    }
    Lesson lesson = parseLesson(document);
    // The kept copy must carry the requested id, because it is about to be written under that id's
    // file name.
    if (lesson.id != id) {
        return false;
    }
    storeLesson(std::move(lesson));
    saveLessonData(kept, id);
    return true;
}

void ApiManager::handleLessonReply(const engine::HttpResponse& response, const Callback& success,
                                   const Callback& error) {
    std::string body;
    rapidjson::Document document;
    if (!parseReply(response, body, document)) {
        error();
        return;
    }
    // Valid JSON that gives no lesson changes nothing and still ends in `success`, so a caller
    // should be prepared for getLessonInfo to return a record with id -1.
    if (document.IsObject()) {
        Lesson lesson = parseLesson(document);
        if (lesson.id != -1) {
            const int id = lesson.id;
            storeLesson(std::move(lesson));
            saveLessonData(body, id);
        }
    }
    success();
}

// The same replace-and-append as storeCourse, keyed by id, which keeps one record per lesson.
void ApiManager::storeLesson(Lesson lesson) {
    lessons.erase(std::remove_if(lessons.begin(), lessons.end(),
                                 [&](const Lesson& held) { return held.id == lesson.id; }),
                  lessons.end());
    lessons.push_back(std::move(lesson));
}

// Nothing is looked up locally, so the caller always waits for the reply. JSON that is not an
// object is an error here, whereas the list and lesson handlers accept it as success.
void ApiManager::requestKnowledgeWord(const std::string& word, WordCallback success,
                                      Callback error) {
    ENGINE_ASSERT_MAIN_THREAD();
    sendGet("/api/teacher/get_word.php?word=" + ZintraStringUtils::getURLEncoded(word), true, "",
            [success, error](const engine::HttpResponse& response) {
                std::string body;
                rapidjson::Document document;
                if (!parseReply(response, body, document) || !document.IsObject()) {
                    error();
                    return;
                }
                success(parseKnowledgeWord(document));
            });
}

void ApiManager::sendCancelTalkLesson(int lessonId) {
    ENGINE_ASSERT_MAIN_THREAD();
    sendGet("/api/teacher/talk_skip.php?lesson=" + std::to_string(lessonId), true, "",
            [](const engine::HttpResponse&) {});
}

void ApiManager::sendActivationEmail() {
    sendActivationEmail(doNothing, doNothing);
}

void ApiManager::sendActivationEmail(Callback success, Callback error) {
    ENGINE_ASSERT_MAIN_THREAD();
    sendGet("/api/send_email_user.php", false, "",
            [success, error](const engine::HttpResponse& response) {
                std::string body;
                rapidjson::Document document;
                // An "error" member in an otherwise valid reply means the server refused, so a
                // good transfer alone is not enough for `success`.
                if (parseReply(response, body, document) &&
                    api_json::member(document, "error") == nullptr) {
                    success();
                } else {
                    error();
                }
            });
}

// --- records ---

ApiManager::CourseInfo ApiManager::getCourseInfo(const std::string& key) const {
    const CourseInfo* course = findCourseInfo(key);
    return course == nullptr ? CourseInfo() : *course;
}

// At most one course can match, since storeCourse removes earlier entries with the same key.
const ApiManager::CourseInfo* ApiManager::findCourseInfo(const std::string& key) const {
    for (const auto& course : courses) {
        if (course.key == key) {
            return &course;
        }
    }
    return nullptr;
}

// The preview list is stored as parsed, without removing repeated keys; if a key occurs twice, the
// first entry in list order is returned.
ApiManager::CoursePreviewInfo ApiManager::getCoursePreviewInfo(const std::string& key) const {
    for (const auto& preview : coursePreviews) {
        if (preview.key == key) {
            return preview;
        }
    }
    return CoursePreviewInfo();
}

ApiManager::Lesson ApiManager::getLessonInfo(int lessonId) const {
    for (const auto& lesson : lessons) {
        if (lesson.id == lessonId) {
            return lesson;
        }
    }
    return Lesson();
}

// --- sign-out ---

void ApiManager::logout() {
    // Called by users of the class and by handleCourseReply when a refresh finds no user. The
    // sign-out request is issued first, before the cookies are cleared, and its outcome is
    // ignored: the local state is dropped even when the server cannot be reached.
    ENGINE_ASSERT_MAIN_THREAD();
    sendGet("/signin?action=logout&redirect_to=/mobauth", true, "",
            [](const engine::HttpResponse&) {});
    resetLogin();
    SocialHelper::logout();
    auto& store = engine::SettingsStore::getInstance();
    // This also removes "empty_scene_shown", so emptySceneShown falls back to false and later
    // course requests wait for the server again.
    store.wipe();
    store.flush();
    CookiesHelper::clearCookies();
}

void ApiManager::resetLogin() {
    // With the folder gone, the next instance finds no cached user and starts signed out. The
    // folder is created again by the next saveData.
    engine::FileSystem::getInstance().removeDirectory(getCacheDirectory());
    // Only the id is reset, as it alone decides isSignedIn; the other user fields keep their
    // values until a new user object arrives.
    userInfo.ID = -1;
    coursePreviews.clear();
    courses.clear();
    lessons.clear();
}

// --- cache files ---

std::string ApiManager::getCacheDirectory() const {
    // The folder constant ends in a slash, so callers append a file name directly.
    return engine::FileSystem::getInstance().getWritablePath() + kCacheFolder;
}

std::string ApiManager::getData(const std::string& fileName) const {
    std::string text =
        engine::FileSystem::getInstance().getStringFromFile(getCacheDirectory() + fileName);
    // A std::string can hold NUL bytes, so the cut must be explicit: "ab", a NUL and "cd" come
    // back as "ab".
    if (const auto zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

bool ApiManager::readCachedDocument(const std::string& fileName,
                                    rapidjson::Document& document) const {
    return engine::readBackJsonFile(getCacheDirectory() + fileName, documentMaxBytes(), document) ==
           engine::ReadBack::Read;
}

size_t ApiManager::documentMaxBytes() {
    const int bytes =
        engine::BuildSettings::getInstance().getInt("document_reply_max_bytes", kDocumentMaxBytes);
    // Zero or a negative setting falls back to the default. Without this check, -1 cast to size_t
    // would become the largest possible limit and switch the bound off.
    return static_cast<size_t>(bytes > 0 ? bytes : kDocumentMaxBytes);
}

void ApiManager::saveData(const std::string& text, const std::string& fileName) const {
    const auto& files = engine::FileSystem::getInstance();
    const std::string folder = getCacheDirectory();
    // Done on every save because resetLogin may have removed the folder in the meantime.
    if (!files.createDirectory(folder)) {
        return;
    }
    files.writeStringToFile(text, folder + fileName);
}

std::string ApiManager::cacheFileKey(const std::string& key) {
    // The query escaping, with "." and "~" escaped as well, so that no key reads as a folder.
    std::string encoded;
    // Percent signs produced by the first encoding pass through unchanged, so nothing is escaped
    // twice. A key of ".." becomes "%2E%2E" and its file "level%2E%2E.json".
    for (const char c : ZintraStringUtils::getURLEncoded(key)) {
        if (c == '.') {
            encoded += "%2E";
        } else if (c == '~') {
            encoded += "%7E";
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string ApiManager::getCourseListData() const {
    return getData(kCourseListFile);
}

std::string ApiManager::getTeacherUserData() const {
    return getData(kUserFile);
}

std::string ApiManager::getTeacherConfigData() const {
    return getData(kConfigFile);
}

std::string ApiManager::getCourseData(const std::string& key) const {
    return getData(courseFileName(key));
}

std::string ApiManager::getLessonData(int lessonId) const {
    return getData(lessonFileName(lessonId));
}

void ApiManager::saveCourseListData(const std::string& text) const {
    saveData(text, kCourseListFile);
}

void ApiManager::saveTeacherUserData(const std::string& text) const {
    saveData(text, kUserFile);
}

void ApiManager::saveTeacherConfigData(const std::string& text) const {
    saveData(text, kConfigFile);
}

void ApiManager::saveCourseData(const std::string& text, const std::string& key) const {
    saveData(text, courseFileName(key));
}

void ApiManager::saveLessonData(const std::string& text, int lessonId) const {
    saveData(text, lessonFileName(lessonId));
}
