#include <rapidjson/document.h>

#include <cctype>
#include <memory>

#include "server/core/CourseDocumentTemplate.h"
#include "server/core/ProgressRule.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

using Allocator = rapidjson::Document::AllocatorType;

rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value, allocator);
}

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

rapidjson::Value configObject(const ServerSettings& settings, Allocator& allocator) {
    rapidjson::Value out(rapidjson::kObjectType);
    out.AddMember("MinVersion", text(settings.minVersion, allocator), allocator);
    out.AddMember("RTA_Cooldown", text(settings.rtaCooldown, allocator), allocator);
    out.AddMember("RTA_Show", text(settings.rtaShow, allocator), allocator);
    return out;
}

void setMember(rapidjson::Value& object, const char* name, rapidjson::Value value,
               Allocator& allocator) {
    object.RemoveMember(name);
    object.AddMember(rapidjson::StringRef(name), value, allocator);
}

// Lesson id -> completed rank of the learner, for the lessons `ids`.
std::map<int, double> completedRanks(const ServerContext& context, const std::vector<int>& ids,
                                     const std::map<int, double>& bestRanks) {
    std::map<int, double> ranks;
    for (const int id : ids) {
        if (const auto rank = lessonCompletedRank(context.content.knowledgesOf(id), bestRanks)) {
            ranks[id] = *rank;
        }
    }
    return ranks;
}

void courseList(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = sessionUser(context, req);
    const auto bestRanks = user ? context.progress.bestRanks(user->id) : std::map<int, double>();
    rapidjson::Document reply;
    reply.CopyFrom(context.content.courseList(), reply.GetAllocator());
    for (auto& preview : reply.GetArray()) {
        if (!preview.IsObject()) {
            continue;
        }
        const auto key = preview.FindMember("key");
        const auto& counted =
            key != preview.MemberEnd() && key->value.IsString()
                ? context.content.lessonsOfCourse(key->value.GetString()).lessonIds
                : std::vector<int>();
        const int completed = static_cast<int>(completedRanks(context, counted, bestRanks).size());
        setMember(preview, "progress",
                  rapidjson::Value(coursePercent(completed, static_cast<int>(counted.size()))),
                  reply.GetAllocator());
    }
    replyJson(res, toJson(reply));
}

// Course key -> its document as every learner gets it, serialised once.
using CourseTemplates = std::map<std::string, CourseDocumentTemplate>;

CourseTemplates courseTemplates(const ServerContext& context) {
    CourseTemplates templates;
    for (const std::string& key : context.content.levelKeys()) {
        rapidjson::Document document;
        document.CopyFrom(*context.content.level(key), document.GetAllocator());
        setMember(document, "config", configObject(context.settings, document.GetAllocator()),
                  document.GetAllocator());
        document.RemoveMember("user");
        templates.emplace(key, CourseDocumentTemplate(document));
    }
    return templates;
}

void level(ServerContext& context, const CourseTemplates& templates, const httplib::Request& req,
           httplib::Response& res) {
    const auto key = queryText(req, "level");
    if (!key) {
        replyBadRequest(res, "level is missing");
        return;
    }
    const auto user = sessionUser(context, req);
    const auto known = templates.find(*key);
    if (known != templates.end()) {
        if (!user) {
            replyJson(res, known->second.render({}, ""));
            return;
        }
        rapidjson::Document userJson;
        const auto ranks = completedRanks(context, context.content.lessonsOfCourse(*key).lessonIds,
                                          context.progress.bestRanks(user->id));
        replyJson(res, known->second.render(
                           ranks, toJson(userObject(*user, req, userJson.GetAllocator()))));
        return;
    }
    // No "blocks": the app keeps what it has. "user" still comes, or the app would take the
    // missing user for a sign-out.
    rapidjson::Document reply;
    reply.Parse(R"({"error": "unknown_level"})");
    auto& allocator = reply.GetAllocator();
    reply.AddMember("config", configObject(context.settings, allocator), allocator);
    if (user) {
        reply.AddMember("user", userObject(*user, req, allocator), allocator);
    }
    replyJson(res, toJson(reply));
}

void lesson(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto id = queryInt(req, "id");
    if (!id) {
        replyBadRequest(res, "id must be a lesson number");
        return;
    }
    const std::string* json = context.content.lessonJson(*id);
    if (!json) {
        replyError(res, 200, "unknown_lesson", "Урок не найден");
        return;
    }
    const auto user = sessionUser(context, req);
    const auto rank = user ? lessonCompletedRank(context.content.knowledgesOf(*id),
                                                 context.progress.bestRanks(user->id))
                           : std::nullopt;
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

void registerContentRoutes(httplib::Server& http, ServerContext& context) {
    addGetRoute(http, context, "/api/teacher/get_level_list.php", courseList);
    const std::string levelPath = "/api/teacher/get_level.php";
    auto templates = std::make_shared<const CourseTemplates>(courseTemplates(context));
    addRoute(http, context, Method::Get, levelPath, levelPath,
             [&context, templates](const httplib::Request& req, httplib::Response& res,
                                   const FaultInjector::Decision&) {
                 level(context, *templates, req, res);
             });
    addGetRoute(http, context, "/api/teacher/get_lesson.php", lesson);
    addGetRoute(http, context, "/api/teacher/get_word.php", word);
    addGetRoute(http, context, "/api/server.php",
                [](ServerContext&, const httplib::Request&, httplib::Response& res) {
                    replyJson(res, R"({"result":true,"server":"zintra-server"})");
                });
}

}  // namespace server
