/*
 * Lets a signed-in account store and read back its review events and study days. Each handler
 * resolves the session first and stops as soon as an error reply is written. The POST handlers
 * then bound the body, parse it, check its elements one by one and hand the accepted ones to the
 * store in a single call; the GET handlers read the store and write out what it holds. Events are
 * paged by a cursor, while days are returned all at once.
 */
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <charconv>

#include "review/UtcTime.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

constexpr const char* kPath = "/api/teacher/review_log.php";
// A device sends its log in batches of at most this many events; a page holds as many.
constexpr size_t kMaxBatchEvents = 500;
// Compared with the body before it is parsed, so that an oversized one costs no parsing.
constexpr size_t kMaxBatchBytes = 256 * 1024;
constexpr int kPageEvents = 500;
// An id is made on the device (a UUID is 36 bytes); an item names lesson, knowledge and item.
constexpr size_t kMaxIdBytes = 64;
// Both limits count bytes, so non-ASCII text reaches them with fewer characters.
constexpr size_t kMaxItemBytes = 128;

using zintra::review::ReviewEvent;

// On nullopt the 401 reply is already written, and the caller must return without touching `res`
// again.
std::optional<UserRecord> signedIn(ServerContext& context, const httplib::Request& req,
                                   httplib::Response& res) {
    auto user = sessionUser(context, req);
    if (!user) {
        replyError(res, 401, "not_signed_in", "Войдите, чтобы сохранить повторения");
    }
    return user;
}

void writeText(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& text) {
    // The length is passed explicitly because the text may contain a NUL, where a plain C string
    // would end.
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// `{"result":true` of a reply, its other members to follow.
void startAccepted(rapidjson::Writer<rapidjson::StringBuffer>& w) {
    // The object is left open: the caller has to close it with EndObject.
    w.StartObject();
    w.Key("result");
    w.Bool(true);
}

// POST: {"events":[{"id","item","time","rating"}, ...]}. Replies with the ids the account now
// has ("stored", those it had before included) and the elements refused, by index and reason,
// so that a device never resends either.
void store(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = signedIn(context, req, res);
    if (!user) {
        return;
    }
    if (req.body.size() > kMaxBatchBytes) {
        replyError(res, 413, "batch_too_large", "Слишком много повторений за один раз");
        return;
    }
    rapidjson::Document doc;
    // The flag makes invalid UTF-8 a parse error, so one bad byte refuses the whole batch instead
    // of being stored and later sent out in a reply.
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(req.body.data(), req.body.size());
    // The order of the tests matters: members may be looked up only in an object, and "events" may
    // be read as an array only once it is known to be one.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("events") ||
        !doc["events"].IsArray()) {
        replyBadRequest(res, "the body must be {\"events\":[...]}");
        return;
    }
    const auto& elements = doc["events"].GetArray();
    if (elements.Size() > kMaxBatchEvents) {
        replyError(res, 413, "batch_too_large", "Слишком много повторений за один раз");
        return;
    }
    std::vector<ReviewEvent> events;
    std::vector<std::pair<size_t, std::string>> refused;
    // One bad element does not fail the batch. `i` is the position in the array as sent, so the
    // device can match refusals to its own list: if the second of three is bad, "stored" names the
    // first and third and "refused" has index 1.
    for (size_t i = 0; i < elements.Size(); ++i) {
        std::string why;
        auto event =
            zintra::review::reviewEventOf(elements[static_cast<rapidjson::SizeType>(i)], &why);
        // Resetting an event that parsed but is too long sends it down the same path as one that
        // did not parse.
        if (event && (event->id.size() > kMaxIdBytes || event->item.size() > kMaxItemBytes)) {
            why = "\"id\" or \"item\" is too long";
            event.reset();
        }
        if (event) {
            events.push_back(std::move(*event));
        } else {
            refused.emplace_back(i, why);
        }
    }
    // The reply is built only after this succeeds, so no id is reported as stored on a failed
    // write; the device gets a 500 for the whole batch.
    if (!context.reviews.add(user->id, events)) {
        replyError(res, 500, "storage_failed", "Не удалось сохранить повторения");
        return;
    }
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    startAccepted(w);
    w.Key("stored");
    w.StartArray();
    for (const auto& event : events) {
        writeText(w, event.id);
    }
    w.EndArray();
    w.Key("refused");
    w.StartArray();
    for (const auto& [index, why] : refused) {
        w.StartObject();
        w.Key("index");
        w.Uint64(index);
        w.Key("why");
        writeText(w, why);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // The writer escapes control characters, so a NUL inside a text cannot cut this C string
    // short.
    replyJson(res, out.GetString());
}

// GET ?since=CURSOR: the account's events stored after the cursor (0: from the start), a page
// at a time, with the cursor to ask from next and whether more follow.
void fetch(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = signedIn(context, req, res);
    if (!user) {
        return;
    }
    // Stays 0 when "since" is absent, which asks for the first page.
    int64_t cursor = 0;
    if (const auto text = queryText(req, "since")) {
        const char* end = text->data() + text->size();
        const auto read = std::from_chars(text->data(), end, cursor);
        // The whole text must be a number: "12x" leaves `ptr` short of the end and is refused, as
        // are a negative cursor and one that does not fit 64 bits.
        if (read.ec != std::errc() || read.ptr != end || cursor < 0) {
            replyBadRequest(res, "since must be a cursor this server gave");
            return;
        }
    }
    // The client repeats the request with "next" as its new "since" while "more" is true: at 500 a
    // page, 1200 events take at least three requests.
    const auto page = context.reviews.since(user->id, cursor, kPageEvents);
    if (!page) {
        replyError(res, 500, "storage_failed", "Не удалось прочитать повторения");
        return;
    }
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    startAccepted(w);
    w.Key("events");
    w.StartArray();
    for (const auto& event : page->events) {
        zintra::review::writeReviewEvent(w, event);
    }
    w.EndArray();
    w.Key("next");
    w.Int64(page->next);
    w.Key("more");
    w.Bool(page->more);
    w.EndObject();
    replyJson(res, out.GetString());
}

// {"result":true,"<name>":[texts]}.
void replyWithTexts(httplib::Response& res, const char* name,
                    const std::vector<std::string>& texts) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    startAccepted(w);
    w.Key(name);
    w.StartArray();
    for (const auto& text : texts) {
        writeText(w, text);
    }
    w.EndArray();
    w.EndObject();
    replyJson(res, out.GetString());
}

constexpr const char* kDaysPath = "/api/teacher/study_days.php";
constexpr size_t kMaxBatchDays = 1000;

// POST {"days":["YYYY-MM-DD", ...]}: the days the account studied, stored once each; the reply
// names those taken. GET: every day of the account.
void storeDays(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = signedIn(context, req, res);
    if (!user) {
        return;
    }
    rapidjson::Document doc;
    if (req.body.size() > kMaxBatchBytes) {
        replyError(res, 413, "batch_too_large", "Слишком много дней за один раз");
        return;
    }
    doc.Parse(req.body.data(), req.body.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("days") ||
        !doc["days"].IsArray() || doc["days"].Size() > kMaxBatchDays) {
        replyBadRequest(res, "the body must be {\"days\":[\"YYYY-MM-DD\", ...]}");
        return;
    }
    std::vector<std::string> days;
    // Unlike store, this drops an unusable element without giving an index or reason; the client
    // can tell only by its absence from "stored". One good day sent with the number 7 brings back
    // the day alone.
    for (const auto& value : doc["days"].GetArray()) {
        if (value.IsString() &&
            zintra::review::parseDay({value.GetString(), value.GetStringLength()})) {
            days.emplace_back(value.GetString(), value.GetStringLength());
        }
    }
    if (!context.studyDays.add(user->id, days)) {
        replyError(res, 500, "storage_failed", "Не удалось сохранить дни занятий");
        return;
    }
    replyWithTexts(res, "stored", days);
}

void fetchDays(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = signedIn(context, req, res);
    if (!user) {
        return;
    }
    const auto days = context.studyDays.days(user->id);
    // Only a failed read ends here; an account without days gets an empty "days" array.
    if (!days) {
        replyError(res, 500, "storage_failed", "Не удалось прочитать дни занятий");
        return;
    }
    replyWithTexts(res, "days", *days);
}

}  // namespace

// Each path serves both GET and POST. The POST handlers are wrapped in lambdas that supply
// `context` and drop the fault decision, which they have no use for. `context` is held by
// reference and must outlive the routes.
void registerReviewRoutes(httplib::Server& http, ServerContext& context) {
    addGetRoute(http, context, kPath, fetch);
    addGetRoute(http, context, kDaysPath, fetchDays);
    addRoute(http, context, Method::Post, kDaysPath, kDaysPath,
             [&context](const httplib::Request& req, httplib::Response& res,
                        const FaultInjector::Decision&) { storeDays(context, req, res); });
    addRoute(http, context, Method::Post, kPath, kPath,
             [&context](const httplib::Request& req, httplib::Response& res,
                        const FaultInjector::Decision&) { store(context, req, res); });
}

}  // namespace server
