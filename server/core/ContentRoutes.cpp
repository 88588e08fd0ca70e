/*
 * Answers the app's requests for the course list, one course, one lesson and one word, plus a
 * fixed reply that names the server. Content comes from the loaded ContentStore, and a signed-in
 * learner's results are worked into a copy or a template, so the shared documents stay unchanged.
 * Course documents become templates once, while the routes are registered, which is why the store
 * must be loaded by then. Words, and lessons with no rank to show, go out as the text that was
 * stored at load.
 */
#include <rapidjson/document.h>

#include <cctype>
#include <memory>

#include "server/core/CourseDocumentTemplate.h"
#include "server/core/LogText.h"
#include "server/core/ProgressRule.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Text from outside (a request's header, what a user sent once) as a JSON string.
rapidjson::Value text(const std::string& value, Allocator& allocator) {
    // The allocator gives the value its own copy of the bytes, so `value` may go away before the
    // JSON does.
    return rapidjson::Value(validUtf8(value), allocator);
}

// Literals are stored by pointer, while everything that goes through `text` is copied into
// `allocator`. The result is therefore usable only as long as the document that owns the
// allocator.
rapidjson::Value userObject(const UserRecord& user, const httplib::Request& req,
                            Allocator& allocator) {
    rapidjson::Value out(rapidjson::kObjectType);
    out.AddMember("ID", static_cast<int>(user.id), allocator);
    out.AddMember("user_login", text(user.email, allocator), allocator);
    out.AddMember("user_email", text(user.email, allocator), allocator);
    out.AddMember("zintras", "0", allocator);
    out.AddMember("name", text(user.name, allocator), allocator);
    out.AddMember("is_admin", user.isAdmin, allocator);
    out.AddMember("not_confirm", user.notConfirm, allocator);
    out.AddMember("autologintoken", text(user.autologintoken, allocator), allocator);
    out.AddMember("current_language", "ru", allocator);
    out.AddMember("client_ip", text(req.remote_addr, allocator), allocator);
    out.AddMember("source_name_ua", "", allocator);
    out.AddMember("source_name_crm", "", allocator);
    out.AddMember("country", "", allocator);
    out.AddMember("city", "", allocator);
    out.AddMember("device", text(req.get_header_value("User-Agent"), allocator), allocator);
    return out;
}

// These settings are sent as JSON strings. `courseTemplate` calls this while the routes are being
// registered, so a later change to the settings would not show up in the course replies.
rapidjson::Value configObject(const ServerSettings& settings, Allocator& allocator) {
    rapidjson::Value out(rapidjson::kObjectType);
    out.AddMember("MinVersion", text(settings.minVersion, allocator), allocator);
    out.AddMember("RTA_Cooldown", text(settings.rtaCooldown, allocator), allocator);
    out.AddMember("RTA_Show", text(settings.rtaShow, allocator), allocator);
    return out;
}

// Sets a member whether or not it exists. AddMember does not look for duplicates, so without the
// removal the object would carry the same name twice. The name is kept by pointer and must outlive
// the object, as a string literal does.
void setMember(rapidjson::Value& object, const char* name, rapidjson::Value value,
               Allocator& allocator) {
    object.RemoveMember(name);
    object.AddMember(rapidjson::StringRef(name), value, allocator);
}

// Gives no value when the lesson is not completed. The tests and exams that follow the lesson are
// passed along with its own shape, because a passed exam can complete a lesson before it.
std::optional<double> completedRank(const ServerContext& context, int lessonId,
                                    const std::map<int, double>& bestRanks) {
    return lessonCompletedRank(context.content.shapeOf(lessonId),
                               context.content.gradedAfter(lessonId), bestRanks);
}

// Lesson id -> completed rank of the learner, for the lessons `ids`.
std::map<int, double> completedRanks(const ServerContext& context, const std::vector<int>& ids,
                                     const std::map<int, double>& bestRanks) {
    // Lessons that are not completed get no entry at all, so the size of this map is the number of
    // completed lessons. `courseList` relies on that.
    std::map<int, double> ranks;
    for (const int id : ids) {
        if (const auto rank = completedRank(context, id, bestRanks)) {
            ranks[id] = *rank;
        }
    }
    return ranks;
}

void courseList(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = sessionUser(context, req);
    // Without a session an empty rank map stands in, so guests and learners share the loop below.
    // The shared pointer keeps the ranks alive until the reply is built.
    const auto bestRanks = user ? context.progress.bestRanks(user->id)
                                : std::make_shared<const std::map<int, double>>();
    rapidjson::Document reply;
    // The stored list is shared by all requests, so progress is written into a private copy.
    reply.CopyFrom(context.content.courseList(), reply.GetAllocator());
    // GetArray needs an array, and `load` has already refused a course list that is not one.
    for (auto& preview : reply.GetArray()) {
        if (!preview.IsObject()) {
            continue;
        }
        const auto key = preview.FindMember("key");
        // The two branches differ in kind, so the result is a temporary vector whose life the
        // const reference extends to the end of the loop body. A preview without a string key gets
        // an empty list, as does an unknown course.
        const auto& counted =
            key != preview.MemberEnd() && key->value.IsString()
                ? context.content.lessonsOfCourse(key->value.GetString()).lessonIds
                : std::vector<int>();
        const int completed = static_cast<int>(completedRanks(context, counted, *bestRanks).size());
        setMember(preview, "progress",
                  rapidjson::Value(coursePercent(completed, static_cast<int>(counted.size()))),
                  reply.GetAllocator());
    }
    replyJson(res, toJson(reply));
}

// The course documents as every learner gets them, serialised once: per course key, and the
// reply for an unknown key.
struct CourseReplies {
    std::map<std::string, CourseDocumentTemplate> known;
    CourseDocumentTemplate unknown;
};

// Prepares what is the same for every learner. A null `source` yields the reply for an unknown
// course, which still gets its config and can still be rendered with a user.
CourseDocumentTemplate courseTemplate(const ServerContext& context,
                                      const rapidjson::Value* source) {
    rapidjson::Document document;
    auto& allocator = document.GetAllocator();
    if (source) {
        document.CopyFrom(*source, allocator);
    } else {
        // No "blocks": the app keeps what it has. "user" still comes, or the app would take
        // the missing user for a sign-out. (Parsed: GCC 12 sees a null dereference in members
        // added to a fresh object.)
        document.Parse(R"({"error": "unknown_level"})");
    }
    setMember(document, "config", configObject(context.settings, allocator), allocator);
    // A user in the catalogue file must not reach learners; the real one is supplied to `render`
    // for each request.
    document.RemoveMember("user");
    return CourseDocumentTemplate(document);
}

CourseReplies courseReplies(const ServerContext& context) {
    CourseReplies replies{{}, courseTemplate(context, nullptr)};
    // The keys come from the store itself, so `level` finds a document for each of them and the
    // null case stays reserved for `unknown`.
    for (const std::string& key : context.content.levelKeys()) {
        replies.known.emplace(key, courseTemplate(context, context.content.level(key)));
    }
    return replies;
}

void level(ServerContext& context, const CourseReplies& replies, const httplib::Request& req,
           httplib::Response& res) {
    const auto key = queryText(req, "level");
    if (!key) {
        replyBadRequest(res, "level is missing");
        return;
    }
    const auto user = sessionUser(context, req);
    const auto known = replies.known.find(*key);
    // Picks a prepared template by reference, so nothing is copied or parsed for the request.
    const CourseDocumentTemplate& document =
        known != replies.known.end() ? known->second : replies.unknown;
    if (!user) {
        replyJson(res, document.render({}, ""));
        return;
    }
    // This document only lends its allocator to the user object, so it has to live until `toJson`
    // has run.
    rapidjson::Document userJson;
    // Uses `entryIds`, not the counted `lessonIds` of the course list, so that uncounted entries
    // can show a rank too. An unknown course has no entries, which leaves the ranks empty while
    // the user is still sent.
    const auto ranks = completedRanks(context, context.content.lessonsOfCourse(*key).entryIds,
                                      *context.progress.bestRanks(user->id));
    replyJson(res, document.render(ranks, toJson(userObject(*user, req, userJson.GetAllocator()))));
}

void lesson(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto id = queryInt(req, "id");
    if (!id) {
        replyBadRequest(res, "id must be a lesson number");
        return;
    }
    // `load` fills the text and the parsed document of a lesson together, so a text found here
    // means that `lesson` below returns a document as well.
    const std::string* json = context.content.lessonJson(*id);
    if (!json) {
        replyError(res, 200, "unknown_lesson", "Урок не найден");
        return;
    }
    const auto user = sessionUser(context, req);
    const auto rank =
        user ? completedRank(context, *id, *context.progress.bestRanks(user->id)) : std::nullopt;
    // With no rank to add, the stored text is sent and no document is copied or serialised.
    if (!rank) {
        replyJson(res, *json);
        return;
    }
    rapidjson::Document reply;
    reply.CopyFrom(*context.content.lesson(*id), reply.GetAllocator());
    setMember(reply, "completed_rank", rapidjson::Value(*rank), reply.GetAllocator());
    replyJson(res, toJson(reply));
}

void word(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    auto word = queryText(req, "word");
    if (!word) {
        replyBadRequest(res, "word is missing");
        return;
    }
    // Folds the word as `load` folds the dictionary keys, so "Cat" finds "cat". The cast to
    // unsigned char matters: std::tolower is undefined for negative values, which bytes of UTF-8
    // text can be.
    for (char& c : *word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string* json = context.content.wordJson(*word);
    if (!json) {
        replyError(res, 200, "unknown_word", "Слово не найдено");
        return;
    }
    replyJson(res, *json);
}

}  // namespace

// Both arguments must outlive the serving of requests, because the course handler keeps a
// reference to `context`. The content must already be loaded.
void registerContentRoutes(httplib::Server& http, ServerContext& context) {
    addGetRoute(http, context, "/api/teacher/get_level_list.php", courseList);
    const std::string levelPath = "/api/teacher/get_level.php";
    // Every course is serialised here. The shared pointer lets copies of the handler use one set
    // of templates.
    auto replies = std::make_shared<const CourseReplies>(courseReplies(context));
    // `level` needs the templates as an extra argument, so it is wrapped in a lambda.
    addRoute(http, context, Method::Get, levelPath, levelPath,
             [&context, replies](const httplib::Request& req, httplib::Response& res,
                                 const FaultInjector::Decision&) {
                 level(context, *replies, req, res);
             });
    addGetRoute(http, context, "/api/teacher/get_lesson.php", lesson);
    addGetRoute(http, context, "/api/teacher/get_word.php", word);
    addGetRoute(http, context, "/api/server.php",
                [](ServerContext&, const httplib::Request&, httplib::Response& res) {
                    replyJson(res, R"({"result":true,"server":"zintra-server"})");
                });
}

}  // namespace server
