/*
 * Sends results, each an atom id with a rank, to the server one at a time and oldest first, from a
 * queue mirrored in a file so that unsent ones survive a restart. An element stays at the front
 * until a reply accepts it or, after repeated refusals, it has been copied to a second file. New
 * results, received course documents, the retry timer and the removal of an element all lead to
 * processSynchQueue(), where inFlight_ holds back a second request.
 */
#include "progress/SynchProgressManager.h"

#include <rapidjson/document.h>

#include "api/ApiManager.h"
#include "api/BaseUrlHelper.h"
#include "api/JsonRead.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ReadBack.h"

namespace {

SynchProgressManager* instance = nullptr;
// Counts instances, so that a reply to a request of a reset instance is recognised.
unsigned generation = 0;
const char* const kQueueFileName = "synch_queue";
const char* const kRefusedFileName = "synch_queue.refused";
const char* const kRetryTimerKey = "synch_progress_retry";

}  // namespace

SynchProgressManager* SynchProgressManager::getInstance() {
    if (instance == nullptr) {
        ++generation;
        instance = new SynchProgressManager();
    }
    return instance;
}

void SynchProgressManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

SynchProgressManager::SynchProgressManager() {
    // A received course document also starts the queue, so results left from an earlier run go out
    // without a new one being added.
    ApiManager::getInstance()->setCourseReceivedHandler(
        "synch_queue", [] { SynchProgressManager::getInstance()->processSynchQueue(); });
}

SynchProgressManager::~SynchProgressManager() {
    // The retry callback captures `this` and must not outlive it.
    engine::Director::getInstance().getScheduler().unschedule(kRetryTimerKey, this);
}

std::string SynchProgressManager::queueFilePath() {
    return engine::FileSystem::getInstance().getWritablePath() + kQueueFileName;
}

std::string SynchProgressManager::refusedFilePath() {
    return engine::FileSystem::getInstance().getWritablePath() + kRefusedFileName;
}

void SynchProgressManager::addSynchRequest(const SynchElement& element) {
    ENGINE_ASSERT_MAIN_THREAD();
    // The file is read before the new element is added: older results keep their place in front,
    // and updateQueue() below would otherwise replace the file with the new element alone.
    if (!loaded_) {
        loadQueue();
    }
    // The checked copy is what gets queued; the log line shows the values as they were given.
    SynchElement valid = element;
    if (!synch_queue_file::makeValid(valid)) {
        engine::logf("SynchProgressManager drops an invalid result: atom_id=%d rank=%s",
                     element.atom_id, synch_queue_file::formatRank(element.completed_rank).c_str());
        return;
    }
    queue_.push_back(valid);
    // Written before sending, so a process killed while waiting for the reply finds the result in
    // the file at the next start.
    updateQueue();
    processSynchQueue();
}

void SynchProgressManager::processSynchQueue() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!loaded_) {
        loadQueue();
    }
    if (queue_.empty()) {
        inFlight_ = false;
        return;
    }
    // inFlight_ also stays set while a retry is waiting, so a new result or course document does
    // not cut the delay short.
    if (inFlight_) {
        return;
    }
    // The front element is sent but not removed; that happens in dropOldestAndGoOn() once its fate
    // is known.
    sendSynchRequest(queue_.front());
}

void SynchProgressManager::loadQueue() {
    const auto& files = engine::FileSystem::getInstance();
    const std::string path = queueFilePath();
    std::string text;
    if (!files.isFileExist(path)) {
        engine::log("SynchProgressManager file synch_queue doesn't exists!");
    } else if (engine::readBackFile(path, synch_queue_file::kMaxFileBytes, text) ==
               engine::ReadBack::Read) {
        for (const auto& element : synch_queue_file::parse(text)) {
            engine::logf("Loaded synch request from file : %d %f", element.atom_id,
                         static_cast<double>(element.completed_rank));
            queue_.push_back(element);
        }
    }
    // Set even when the file is absent or does not read, so one instance tries to load it once.
    loaded_ = true;
}

void SynchProgressManager::updateQueue() {
    // Atomic: a killed process leaves either the previous queue or this one. When the write
    // fails the previous file stays and the in-memory queue goes on.
    if (!engine::FileSystem::getInstance().writeStringToFile(synch_queue_file::format(queue_),
                                                             queueFilePath())) {
        engine::log("SynchProgressManager cannot write synch_queue");
    }
}

void SynchProgressManager::sendSynchRequest(const SynchElement& element) {
    engine::logf("try to synch progress atom_id=%d ...", element.atom_id);
    inFlight_ = true;
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = BaseUrlHelper::getBaseUrl() +
                   "/api/teacher/sync.php?atom_id=" + std::to_string(element.atom_id) +
                   "&completed_rank=" + synch_queue_file::formatRank(element.completed_rank);
    request->type = engine::HttpRequest::Type::Get;
    request->callback = [sentBy = generation](const engine::HttpResponse& response) {
        // The manager lives for the process; only a test reset can leave a reply without the
        // instance that sent it, and that reply must not touch the new instance's queue.
        if (instance != nullptr && sentBy == generation) {
            instance->handleReply(response);
        }
    };
    engine::HttpClient::getInstance().send(request);
}

void SynchProgressManager::handleReply(const engine::HttpResponse& response) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!response.succeed) {
        const long code = response.responseCode;
        // Counts refusals in a row: any other failure starts again from zero, so HTTP 400, 500,
        // 400 gives 1, 0, 1.
        refusals_ = isRefusal(code) ? refusals_ + 1 : 0;
        // keepRefused() stands last because it writes a file, and runs only once the limit is
        // reached and there is an element to keep. If that write fails, the element stays queued
        // and the count stays at the limit or above, so the next refusal tries the write again.
        if (refusals_ >= kMaxRefusals && !queue_.empty() && keepRefused(code)) {
            dropOldestAndGoOn();
            return;
        }
        engine::log("connection error");
        scheduleRetry();
        return;
    }
    refusals_ = 0;
    const std::string body(response.data.begin(), response.data.end());
    engine::logf("synch progress response %s", body.c_str());
    // A successful HTTP status is not enough: a reply with some other body, such as an HTML page,
    // leaves the element queued for a retry.
    if (!isAcceptance(body)) {
        scheduleRetry();
        return;
    }
    dropOldestAndGoOn();
}

bool SynchProgressManager::keepRefused(long httpStatus) {
    const auto& files = engine::FileSystem::getInstance();
    const SynchElement& element = queue_.front();
    const std::string path = refusedFilePath();
    std::string kept;
    // Writing replaces the whole file, so earlier refused elements are read first and the new line
    // is appended to them. Without a readable file the text begins as a single space.
    if (engine::readBackFile(path, synch_queue_file::kMaxFileBytes, kept) !=
        engine::ReadBack::Read) {
        kept.assign(1, ' ');
    }
    kept.append(synch_queue_file::formatLine(element));
    const std::string rank = synch_queue_file::formatRank(element.completed_rank);
    // Atomic: a killed process leaves the refused file as it was, and the element, still in
    // the queue, is sent again at the next start. A refused file too large to be one the app
    // wrote is set aside by readBackFile, and a new one begins.
    if (!files.writeStringToFile(kept, path)) {
        engine::logf("SynchProgressManager cannot write %s: atom_id=%d rank=%s stays queued",
                     kRefusedFileName, element.atom_id, rank.c_str());
        return false;
    }
    engine::logf(
        "SynchProgressManager sets aside atom_id=%d rank=%s after %d refusals (HTTP %ld) "
        "into %s",
        element.atom_id, rank.c_str(), refusals_, httpStatus, kRefusedFileName);
    return true;
}

void SynchProgressManager::dropOldestAndGoOn() {
    refusals_ = 0;
    if (!queue_.empty()) {
        // The shorter queue is written before the next request, so that a restart does not send
        // the finished element again.
        queue_.pop_front();
        updateQueue();
    }
    // Has to come before processSynchQueue(), which would otherwise return without sending. The
    // queue thus empties one reply at a time.
    inFlight_ = false;
    processSynchQueue();
}

// Only the presence of "result" counts, not its value: {"result":0} is an acceptance, while an
// array or broken JSON is not.
bool SynchProgressManager::isAcceptance(const std::string& body) {
    rapidjson::Document document;
    return api_json::parseDocument(body, document) && document.IsObject() &&
           document.HasMember("result");
}

// Client errors mean the server will not take this request as it stands. 408 (timeout) and 429
// (too many requests) depend on the moment, so they are left out: 404 is a refusal, 408 and 503
// are not.
bool SynchProgressManager::isRefusal(long httpStatus) {
    return httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && httpStatus != 429;
}

void SynchProgressManager::scheduleRetry() {
    engine::Director::getInstance().getScheduler().schedule(
        [this](float) {
            // The flag is released only when the timer fires, and before the call, which does
            // nothing while it is set.
            inFlight_ = false;
            processSynchQueue();
        },
        this, kRetrySeconds, 0, 0, false, kRetryTimerKey);
}
