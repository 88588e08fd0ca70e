/*
 * Runs a sync as a chain of HTTP requests in which the handler of one reply starts the next:
 * unsent reviews in batches, new reviews in pages, unsent study days, then the account's study
 * days. Whichever step ends the chain, it does so through finish(), which frees busy_ and, on
 * failure, sets a timer for a new run. A sync asked for while one runs is remembered in again_.
 * ReviewLog and LearnerDays hold the data; this class stores only the fetch cursor.
 */
#include "progress/ReviewSyncManager.h"

#include <rapidjson/document.h>

#include "api/ApiManager.h"
#include "api/BaseUrlHelper.h"
#include "api/JsonRead.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/SettingsStore.h"
#include "progress/LearnerDays.h"
#include "progress/ReminderPlanner.h"
#include "progress/ReviewLog.h"
#include "review/UtcTime.h"

namespace {

ReviewSyncManager* instance = nullptr;
// Counts instances, so that a reply to a request of a reset instance is recognised.
unsigned generation = 0;
const char* const kRetryTimerKey = "review_sync_retry";
const char* const kPath = "/api/teacher/review_log.php";
const char* const kDaysPath = "/api/teacher/study_days.php";
constexpr size_t kMaxReplyBytes = 4u << 20;

// `handle` is a pointer to a member function, called on the current instance and not on a captured
// one. The callback keeps the generation at sending time, so a reply that comes after
// destroyInstance() finds either no instance or a higher number and is dropped.
template <typename Handle>
engine::HttpRequestPtr request(engine::HttpRequest::Type type, const std::string& url,
                               Handle handle) {
    auto req = std::make_shared<engine::HttpRequest>();
    req->type = type;
    req->url = url;
    req->maxReplyBytes = kMaxReplyBytes;
    req->callback = [sentBy = generation, handle](const engine::HttpResponse& response) {
        if (instance != nullptr && sentBy == generation) {
            (instance->*handle)(response);
        }
    };
    return req;
}

// The order of the tests matters: RapidJSON's operator[] needs an object that has the member.
// IsTrue() accepts the JSON value true only, so a "result" of 1 fails.
bool parseReply(const engine::HttpResponse& response, rapidjson::Document& document) {
    return response.succeed &&
           api_json::parseDocument(response.data.data(), response.data.size(), document) &&
           document.IsObject() && document.HasMember("result") && document["result"].IsTrue();
}

}  // namespace

ReviewSyncManager* ReviewSyncManager::getInstance() {
    if (instance == nullptr) {
        ++generation;
        instance = new ReviewSyncManager();
    }
    return instance;
}

void ReviewSyncManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

namespace {

// The review log and the study days switch together, so that one sync does not mix two accounts.
void useSignedInAccount() {
    const int user = ApiManager::getInstance()->userInfo.ID;
    ReviewLog::getInstance()->useAccount(user);
    LearnerDays::getInstance()->useAccount(user);
}

}  // namespace

ReviewSyncManager::ReviewSyncManager() {
    useSignedInAccount();
    // The handler captures no pointer and asks getInstance() each time, so it cannot hold on to a
    // deleted manager. The account is switched before sync(), which reads it to decide whether to
    // run and which cursor to use.
    ApiManager::getInstance()->setCourseReceivedHandler("review_log", [] {
        useSignedInAccount();
        ReviewSyncManager::getInstance()->sync();
    });
}

ReviewSyncManager::~ReviewSyncManager() {
    // The retry timer's callback captures `this`, so it must go before the object does.
    engine::Director::getInstance().getScheduler().unschedule(kRetryTimerKey, this);
}

// The key follows the log's current account, so accounts sharing a device keep separate places in
// their histories.
std::string ReviewSyncManager::cursorKey() {
    return "review_cursor_user" + std::to_string(ReviewLog::getInstance()->account());
}

void ReviewSyncManager::sync() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (busy_) {
        again_ = true;
        return;
    }
    // Returns before busy_ is set, since no request will follow whose reply could clear it.
    if (ReviewLog::getInstance()->account() == ReviewLog::kSignedOut) {
        return;
    }
    busy_ = true;
    broughtNew_ = false;
    step();
}

void ReviewSyncManager::step() {
    // Reached from sync() and again after each acknowledged batch, so sending repeats until
    // nothing is pending: 250 reviews go as 100, 100 and 50 when all are taken, and only then does
    // fetching start.
    if (ReviewLog::getInstance()->pendingCount() > 0) {
        send();
    } else {
        fetch();
    }
}

void ReviewSyncManager::send() {
    const auto batch = ReviewLog::getInstance()->pending(kBatchEvents);
    rapidjson::StringBuffer body;
    rapidjson::Writer<rapidjson::StringBuffer> w(body);
    w.StartObject();
    w.Key("events");
    w.StartArray();
    for (const auto& event : batch) {
        zintra::review::writeReviewEvent(w, event);
    }
    w.EndArray();
    w.EndObject();
    auto req = request(engine::HttpRequest::Type::Post, BaseUrlHelper::getBaseUrl() + kPath,
                       &ReviewSyncManager::handleSent);
    req->headers = {"Content-Type: application/json"};
    req->body.assign(body.GetString(), body.GetString() + body.GetSize());
    engine::logf("review sync: sends %zu reviews", batch.size());
    engine::HttpClient::getInstance().send(req);
}

void ReviewSyncManager::handleSent(const engine::HttpResponse& response) {
    rapidjson::Document reply;
    if (!parseReply(response, reply) || !reply.HasMember("stored") || !reply["stored"].IsArray()) {
        engine::logf("review sync: the reviews were not taken (HTTP %ld)", response.responseCode);
        finish(false);
        return;
    }
    std::vector<std::string> done;
    for (const auto& id : reply["stored"].GetArray()) {
        if (id.IsString())
            done.emplace_back(id.GetString(), id.GetStringLength());
    }
    // A review the server refuses would be refused again: it stays in the log (its card is
    // this device's) but is sent no more.
    const auto batch = ReviewLog::getInstance()->pending(kBatchEvents);
    // Refusals name reviews by their index in the batch sent, which was not kept but is asked for
    // again above. Reviews made since then stand after it: with 3 sent and 1 made meanwhile,
    // indexes 0 to 2 still fit. This has to happen before markSent(), which would shift them.
    if (reply.HasMember("refused") && reply["refused"].IsArray()) {
        for (const auto& refused : reply["refused"].GetArray()) {
            if (!refused.IsObject() || !refused.HasMember("index") || !refused["index"].IsUint())
                continue;
            const unsigned index = refused["index"].GetUint();
            if (index < batch.size()) {
                engine::logf("review sync: the server refuses review %s", batch[index].id.c_str());
                done.push_back(batch[index].id);
            }
        }
    }
    // step() would send the same batch again at once if nothing had left the pending set, and
    // could repeat that without end. Failing instead puts the retry delay between attempts.
    const size_t before = ReviewLog::getInstance()->pendingCount();
    ReviewLog::getInstance()->markSent(done);
    if (ReviewLog::getInstance()->pendingCount() == before) {
        engine::log("review sync: the server acknowledged none of the batch");
        finish(false);
        return;
    }
    step();
}

void ReviewSyncManager::fetch() {
    // With no cursor stored yet, the account's first fetch asks with since=0.
    const std::string cursor = engine::SettingsStore::getInstance().getString(cursorKey(), "0");
    engine::HttpClient::getInstance().send(request(
        engine::HttpRequest::Type::Get, BaseUrlHelper::getBaseUrl() + kPath + "?since=" + cursor,
        &ReviewSyncManager::handleFetched));
}

void ReviewSyncManager::handleFetched(const engine::HttpResponse& response) {
    rapidjson::Document reply;
    if (!parseReply(response, reply) || !reply.HasMember("events") || !reply["events"].IsArray() ||
        !reply.HasMember("next") || !reply["next"].IsInt64()) {
        engine::logf("review sync: no reviews from the account (HTTP %ld)", response.responseCode);
        finish(false);
        return;
    }
    std::vector<zintra::review::ReviewEvent> events;
    for (const auto& value : reply["events"].GetArray()) {
        // An entry that does not convert to a review is skipped; the rest of the page is kept.
        if (auto event = zintra::review::reviewEventOf(value))
            events.push_back(std::move(*event));
    }
    if (ReviewLog::getInstance()->addFetched(events)) {
        broughtNew_ = true;
    }
    // The cursor moves only after the page has gone to the log. A process killed between the two
    // fetches the page again and addFetched() skips the known ids; the other order could pass over
    // a page for good.
    auto& settings = engine::SettingsStore::getInstance();
    settings.setString(cursorKey(), std::to_string(reply["next"].GetInt64()));
    settings.flush();
    // A page without a single readable review ends the paging even if the server says there is
    // more, so empty pages cannot keep the loop going.
    const bool more = reply.HasMember("more") && reply["more"].IsTrue() && !events.empty();
    if (more) {
        fetch();
    } else {
        sendDays();
    }
}

void ReviewSyncManager::sendDays() {
    // With no days to send, the POST is left out and the chain goes straight to fetching.
    const auto days = LearnerDays::getInstance()->pending();
    if (days.empty()) {
        fetchDays();
        return;
    }
    rapidjson::StringBuffer body;
    rapidjson::Writer<rapidjson::StringBuffer> w(body);
    w.StartObject();
    w.Key("days");
    w.StartArray();
    for (int64_t day : days) {
        w.String(zintra::review::formatDay(day));
    }
    w.EndArray();
    w.EndObject();
    auto req = request(engine::HttpRequest::Type::Post, BaseUrlHelper::getBaseUrl() + kDaysPath,
                       &ReviewSyncManager::handleDaysSent);
    req->headers = {"Content-Type: application/json"};
    req->body.assign(body.GetString(), body.GetString() + body.GetSize());
    engine::HttpClient::getInstance().send(req);
}

// The days in a reply's member `name`, each "YYYY-MM-DD"; false when the reply is no such list.
bool ReviewSyncManager::readDays(const engine::HttpResponse& response, const char* name,
                                 std::vector<int64_t>& days) {
    rapidjson::Document reply;
    if (!parseReply(response, reply) || !reply.HasMember(name) || !reply[name].IsArray()) {
        engine::logf("review sync: no study days from the account (HTTP %ld)",
                     response.responseCode);
        return false;
    }
    // Entries that are not strings or do not parse as a day are passed over, and an empty list is
    // still a success; only a reply of the wrong shape fails the sync.
    for (const auto& value : reply[name].GetArray()) {
        if (!value.IsString())
            continue;
        if (auto day = zintra::review::parseDay({value.GetString(), value.GetStringLength()})) {
            days.push_back(*day);
        }
    }
    return true;
}

void ReviewSyncManager::handleDaysSent(const engine::HttpResponse& response) {
    std::vector<int64_t> stored;
    if (!readDays(response, "stored", stored)) {
        finish(false);
        return;
    }
    // Days go in one request and the chain moves on whatever the server stored, so no progress
    // check like the one in handleSent() is needed.
    LearnerDays::getInstance()->markSent(stored);
    fetchDays();
}

void ReviewSyncManager::fetchDays() {
    engine::HttpClient::getInstance().send(request(engine::HttpRequest::Type::Get,
                                                   BaseUrlHelper::getBaseUrl() + kDaysPath,
                                                   &ReviewSyncManager::handleDaysFetched));
}

void ReviewSyncManager::handleDaysFetched(const engine::HttpResponse& response) {
    std::vector<int64_t> days;
    if (!readDays(response, "days", days)) {
        finish(false);
        return;
    }
    // New days set the same flag as new reviews, so the fetched handler also runs after a sync
    // that brought only days.
    if (LearnerDays::getInstance()->addFetched(days)) {
        broughtNew_ = true;
        ReminderPlanner::plan();  // today may have been counted on another device
    }
    finish(true);
}

void ReviewSyncManager::finish(bool ok) {
    // Cleared before the handler and the sync() below, which would otherwise find a sync running
    // and merely set again_.
    busy_ = false;
    if (ok && broughtNew_ && fetched_) {
        fetched_();
    }
    // again_ is left as it is here: if it was set, the retry is followed by one more run once it
    // succeeds.
    if (!ok) {
        engine::Director::getInstance().getScheduler().schedule(
            [this](float) { sync(); }, this, kRetrySeconds, 0, 0, false, kRetryTimerKey);
        return;
    }
    if (again_) {
        // Cleared before the new run, so that a request made during that run is remembered afresh
        // and this one is not repeated.
        again_ = false;
        sync();
    }
}
