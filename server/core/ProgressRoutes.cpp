#include <charconv>
#include <cmath>

#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

constexpr const char* kAccepted = R"({"result":true})";

// Parses a finite number that fills the whole value. "0.5x" is refused because parsing stops
// before the end, and the isfinite test is needed since from_chars also accepts "inf" and "nan".
std::optional<double> queryNumber(const httplib::Request& req, const char* name) {
    const auto text = queryText(req, name);
    if (!text) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text->data() + text->size();
    const auto result = std::from_chars(text->data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void sync(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto atomId = queryInt(req, "atom_id");
    const auto rank = queryNumber(req, "completed_rank");
    if (!atomId || *atomId <= 0) {
        replyBadRequest(res, "atom_id must be a knowledge number");
        return;
    }
    if (!rank) {
        replyBadRequest(res, "completed_rank must be a number");
        return;
    }
    // A result that cannot be one is refused rather than stored as something it is not; the
    // app sets a result aside after a few refusals in a row instead of resending it forever.
    if (!context.content.hasKnowledge(*atomId)) {
        replyError(res, 400, "unknown_knowledge", "Знание не найдено");
        return;
    }
    if (*rank < 0.0 || *rank > 1.0) {
        replyBadRequest(res, "completed_rank must be from 0 to 1");
        return;
    }
    const auto user = sessionUser(context, req);
    // What a signed-out client stores counts for nobody: an allowance per address is all it gets.
    if (!user && !takeAllowance(context.allowances.signedOutWritesByClient, req.remote_addr, res)) {
        return;
    }
    if (!context.progress.addResult(user ? std::optional<int64_t>(user->id) : std::nullopt, *atomId,
                                    *rank)) {
        replyError(res, 500, "storage_failed", "Не удалось сохранить результат");
        return;
    }
    replyJson(res, kAccepted);
}

void talkSkip(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto lessonId = queryInt(req, "lesson");
    if (!lessonId) {
        replyBadRequest(res, "lesson must be a lesson number");
        return;
    }
    if (!context.content.lesson(*lessonId)) {
        replyError(res, 200, "unknown_lesson", "Урок не найден");
        return;
    }
    const auto user = sessionUser(context, req);
    // What a signed-out client stores counts for nobody: an allowance per address is all it gets.
    if (!user && !takeAllowance(context.allowances.signedOutWritesByClient, req.remote_addr, res)) {
        return;
    }
    if (!context.progress.addTalkSkip(user ? std::optional<int64_t>(user->id) : std::nullopt,
                                      *lessonId)) {
        replyError(res, 500, "storage_failed", "Не удалось сохранить отметку");
        return;
    }
    replyJson(res, kAccepted);
}

}  // namespace

void registerProgressRoutes(httplib::Server& http, ServerContext& context) {
    addGetRoute(http, context, "/api/teacher/sync.php", sync);
    addGetRoute(http, context, "/api/teacher/talk_skip.php", talkSkip);
}

}  // namespace server
