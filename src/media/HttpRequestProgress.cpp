#include "media/HttpRequestProgress.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "media/BackgroundFileWriter.h"
#include "media/DownloadTransfer.h"
#include "media/MurmurHash2.h"
#include "media/SavedDownloadQueue.h"
#include "media/WebUrl.h"

namespace {

// Failed renames of one finished partial file before its request is dropped; after each earlier
// failure the file is fetched again from byte 0.
constexpr int kMaxMoveAttempts = 3;

// The worker thread and what it waits on. Only one worker exists at a time; it stays between
// downloads, waiting for the next, because a new thread can wait a scheduler tick or more for
// its first turn on a busy machine, where a waiting one is woken at once.
struct WorkerControl {
    std::thread thread;
    std::function<void()> task;  // the next download, for the worker to take
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool wake = false;                  // resumeDownload: end a pause at once
    std::atomic<bool> shutdown{false};  // destroyInstance: end everything (set under the mutex)
    std::chrono::milliseconds firstDelay{1000};
    std::chrono::milliseconds maxDelay{60000};
    int generation = 0;  // main thread only: outcomes of an earlier instance are dropped

    // A program that ends without `destroyInstance` (its statics die after main) must not
    // leave a thread behind: a joinable thread destroyed ends the process with an abort.
    ~WorkerControl() { stopAndJoin(); }

    // Ends the worker; a download it has not taken yet is dropped.
    void stopAndJoin() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            shutdown = true;
            task = nullptr;
        }
        wakeUp.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
    }

    // Main thread, with no download running: `work` runs next on the worker (started when
    // there is none).
    void post(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            task = std::move(work);
            wake = false;
            if (!thread.joinable()) {
                thread = std::thread([this] { run(); });
            }
        }
        wakeUp.notify_all();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wakeUp.wait(lock, [this] { return shutdown || task; });
            if (shutdown) {
                return;
            }
            const std::function<void()> work = std::move(task);
            task = nullptr;
            lock.unlock();
            work();
            lock.lock();
        }
    }
};

WorkerControl& control() {
    static WorkerControl instance;
    return instance;
}

// The saved queue file is written durably, which takes a disk flush or two (milliseconds to
// tens of them): off the main thread, newest state first. A state not yet on disk when the
// process dies is lost as if the process had died just before it: a download requested then
// is not resumed by the next run (its partial file is, when it is requested again), and one
// finished then is fetched once more.
BackgroundFileWriter& queueWriter() {
    static BackgroundFileWriter instance;
    return instance;
}

// Doubles firstDelay once per failure and caps the result. With the defaults, 0 failures give 1 s,
// 2 give 4 s, and 6 give 64 s, cut to 60 s. The loop ends once the cap is reached, so a long
// failure streak cannot overflow the delay.
std::chrono::milliseconds retryDelay(int failures) {
    auto& c = control();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto delay = c.firstDelay;
    for (int i = 0; i < failures && delay < c.maxDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, c.maxDelay);
}

// A download may go ahead only from an http(s) URL into a file that stays inside the writable
// folder: the saved queue and lesson documents come from outside, and a "../" or an absolute
// path in them must not write anywhere else, nor a file:// URL read the device.
bool isAllowed(const std::string& url, const std::string& file) {
    if (!isWebUrl(url)) {
        return false;
    }
    if (file.empty() || file.front() == '/') {
        return false;
    }
    const std::filesystem::path normal = std::filesystem::path(file).lexically_normal();
    return !normal.empty() && !normal.is_absolute() && normal.has_filename() &&
           *normal.begin() != ".." && *normal.begin() != ".";
}

bool refuse(const std::string& url, const std::string& file) {
    if (isAllowed(url, file)) {
        return false;
    }
    engine::logf("HttpRequestProgress refuses %s -> %s", engine::redactUrl(url).c_str(),
                 file.c_str());
    return true;
}

// A missing or unreadable file counts as 0 bytes, which makes the next transfer a fresh download.
int64_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

}  // namespace

// GaveUp: the head failed kMaxTriesPerTurn times in a row for network reasons.
enum class HttpRequestProgress::Outcome { Completed, Interrupted, CannotStart, NotFound, GaveUp };

// What a worker gets: plain strings only, so that no callback (and nothing it holds) is ever
// copied to or destroyed on the worker thread.
struct HttpRequestProgress::Job {
    std::string url;
    std::string file;
    std::string tempPath;
    int64_t startOffset = 0;
    // Copied from WorkerControl at the start, so that the main thread can tell whether the
    // instance that started this job still exists.
    int generation = 0;
    // Copy of headFailureStreak_, because the worker must not read the member, which belongs to
    // the main thread.
    int failureStreak = 0;

    bool matches(const InnerRequestParams& entry) const {
        return entry.params.url == url && entry.params.file == file;
    }
};

HttpRequestProgress* HttpRequestProgress::instance = nullptr;
// While a worker runs, the front entry is the one it is fetching: new requests go to the back, and
// entries are moved or removed only once the outcome is handled.
std::list<HttpRequestProgress::InnerRequestParams> HttpRequestProgress::request_queue;
// True from startWorkerForHead until the main thread handles the outcome, thus a little longer
// than the thread itself lives.
bool HttpRequestProgress::_is_running = false;
std::atomic<int> HttpRequestProgress::progressResultForAllStop{0};

HttpRequestProgress::HttpRequestProgress()
    : rootPath_(engine::FileSystem::getInstance().getWritablePath()) {
    // libcurl sets itself up on first use unless told to first, and that set-up is not safe on
    // a worker thread: here, on the main thread, before any transfer (once a process).
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)curlReady;
}

HttpRequestProgress* HttpRequestProgress::getInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (instance == nullptr) {
        instance = new HttpRequestProgress();
        instance->createRootPath();
    }
    return instance;
}

void HttpRequestProgress::destroyInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    auto& c = control();
    progressResultForAllStop.store(1);
    c.stopAndJoin();
    queueWriter().flush();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.shutdown = false;
        c.wake = false;
    }
    ++c.generation;
    request_queue.clear();
    _is_running = false;
    delete instance;
    instance = nullptr;
}

void HttpRequestProgress::flushSavedQueue() {
    queueWriter().flush();
}

// Applies from the next computed delay on; a pause already under way keeps its length.
void HttpRequestProgress::setRetryDelays(std::chrono::milliseconds first,
                                         std::chrono::milliseconds max) {
    auto& c = control();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.firstDelay = first;
    c.maxDelay = max;
}

void HttpRequestProgress::createRootPath() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    auto& files = engine::FileSystem::getInstance();
    files.createDirectory(rootPath_ + "unfinishedCache/");
    savedQueue_ = SavedDownloadQueue::load(rootPath_ + "unfinishedCache/queue");
    // Saved pairs that are refused are also taken out of the file, so they do not come back at the
    // next start. Loading alone starts no download.
    const auto kept = std::remove_if(savedQueue_.begin(), savedQueue_.end(), [](const auto& pair) {
        return refuse(pair.first, pair.second);
    });
    if (kept != savedQueue_.end()) {
        savedQueue_.erase(kept, savedQueue_.end());
        saveDownloadQueue();
    }
}

// The name depends only on URL and destination, so a later process finds the same partial file and
// can continue it.
std::string HttpRequestProgress::tempPathFor(const RequestParams& params) const {
    return rootPath_ + "unfinishedCache/" + std::to_string(murmurHash2(params.url + params.file));
}

void HttpRequestProgress::sendRequest(const RequestParams& params) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (params.url.empty() || refuse(params.url, params.file)) {
        return;
    }
    const std::string tempPath = tempPathFor(params);
    // A request already queued is not added twice: the entry keeps its place and the callbacks it
    // was first queued with. Only its offset is refreshed, which a running worker does not notice,
    // as it works on its own Job.
    const auto existing =
        std::find_if(request_queue.begin(), request_queue.end(),
                     [&](const auto& entry) { return entry.tempPath == tempPath; });
    if (existing != request_queue.end()) {
        if (engine::FileSystem::getInstance().isFileExist(tempPath)) {
            existing->startOffset = fileSize(tempPath);
        }
    } else {
        createRootPath();
        addRequestToQueue(params);
        request_queue.push_back({params, tempPath, fileSize(tempPath)});
    }
    // The head need not be the new request: entries left idle by a stop come first. If a worker is
    // running, the new entry waits for the handlers to reach it.
    if (!_is_running) {
        startWorkerForHead();
    }
}

void HttpRequestProgress::resumeDownload() {
    ENGINE_ASSERT_MAIN_THREAD();
    createRootPath();
    {
        // Ends the pause of a worker that is waiting to retry. If no worker runs,
        // startWorkerForHead clears the flag again.
        auto& c = control();
        std::lock_guard<std::mutex> lock(c.mutex);
        c.wake = true;
    }
    control().wakeUp.notify_all();
    // Loops over a copy, because sendRequest works on savedQueue_ through addRequestToQueue.
    const auto pairs = savedQueue_;
    for (const auto& [url, file] : pairs) {
        RequestParams params;
        params.url = url;
        params.file = file;
        sendRequest(params);
    }
}

void HttpRequestProgress::stopAllDownloads() {
    progressResultForAllStop.store(1);
    control().wakeUp.notify_all();
}

// The queue file is rewritten only when the pair is new, so resuming saved downloads causes no
// writes here.
void HttpRequestProgress::addRequestToQueue(const RequestParams& params) {
    const std::pair<std::string, std::string> pair{params.url, params.file};
    if (std::find(savedQueue_.begin(), savedQueue_.end(), pair) == savedQueue_.end()) {
        savedQueue_.push_back(pair);
        saveDownloadQueue();
    }
}

void HttpRequestProgress::removeRequestFromQueue(const RequestParams& params) {
    const std::pair<std::string, std::string> pair{params.url, params.file};
    const auto end = std::remove(savedQueue_.begin(), savedQueue_.end(), pair);
    if (end != savedQueue_.end()) {
        savedQueue_.erase(end, savedQueue_.end());
        saveDownloadQueue();
    }
}

void HttpRequestProgress::saveDownloadQueue() {
    queueWriter().write(rootPath_ + "unfinishedCache/queue",
                        SavedDownloadQueue::serialize(savedQueue_));
}

void HttpRequestProgress::startWorkerForHead() {
    _is_running = true;
    auto& c = control();
    const auto& head = request_queue.front();
    Job job{head.params.url,  head.params.file, head.tempPath,
            head.startOffset, c.generation,     headFailureStreak_};
    c.post([job = std::move(job)] { sendRequest_inner(job); });
}

void HttpRequestProgress::sendRequest_inner(Job job) {
    progressResultForAllStop.store(0);
    auto& c = control();
    // Waits `delay` unless stopped or shut down first; true when the wait ran out.
    const auto pause = [&c](std::chrono::milliseconds delay) {
        std::unique_lock<std::mutex> lock(c.mutex);
        c.wakeUp.wait_for(lock, delay, [&c] {
            return c.shutdown || c.wake || progressResultForAllStop.load() != 0;
        });
        c.wake = false;
        return !c.shutdown && progressResultForAllStop.load() == 0;
    };
    const int generation = job.generation;
    // Called on the worker thread, so it posts plain numbers; the callback itself is looked up in
    // the queue on the main thread.
    const auto progress = [generation](uint64_t done, uint64_t total) {
        engine::runOnMainThread([generation, done, total] {
            if (generation != control().generation || request_queue.empty()) {
                return;
            }
            const float fraction = static_cast<float>(static_cast<uint32_t>(done)) /
                                   static_cast<float>(static_cast<uint32_t>(total));
            request_queue.front().params.progressCallback(fraction);
        });
    };

    Outcome outcome = Outcome::Interrupted;
    // Repeats only after Transient results. With kMaxTriesPerTurn at 3 and no earlier streak, the
    // tries are separated by 1 s and 2 s by default, and the third failure gives up without a
    // pause.
    for (int failures = 0;; ++failures) {
        engine::logf("start number - %lld - %s", static_cast<long long>(job.startOffset),
                     job.url.c_str());
        DownloadTransfer transfer(
            job.url, job.tempPath, job.startOffset,
            [&c] { return progressResultForAllStop.load() != 0 || c.shutdown.load(); }, progress);
        const auto result = transfer.run();
        if (result == DownloadTransfer::Outcome::Transient) {
            if (failures + 1 >= kMaxTriesPerTurn) {
                outcome = Outcome::GaveUp;
                break;
            }
            // A queue whose every entry keeps failing still backs off from turn to turn.
            if (!pause(retryDelay(job.failureStreak + failures))) {
                break;  // stopped while waiting: interrupted
            }
            // The failed try may have appended bytes or started over from byte 0, so the offset is
            // read from the file again.
            job.startOffset = fileSize(job.tempPath);
            continue;
        }
        switch (result) {
            case DownloadTransfer::Outcome::Completed:
                outcome = Outcome::Completed;
                break;
            case DownloadTransfer::Outcome::NotFound:
                outcome = Outcome::NotFound;
                break;
            case DownloadTransfer::Outcome::CannotStart:
                outcome = Outcome::CannotStart;
                // The first such failure passes to the next entry at once; from the second in a
                // row on, the worker waits before reporting: 1 s, then 2 s, by default.
                if (job.failureStreak > 0) {
                    pause(retryDelay(job.failureStreak - 1));
                }
                break;
            default:
                outcome = Outcome::Interrupted;
        }
        // The breaks above leave only the switch; this one ends the retry loop.
        break;
    }
    engine::runOnMainThread([job, outcome] {
        if (job.generation == control().generation && instance != nullptr) {
            instance->handleOutcome(job, outcome);
        }
    });
}

void HttpRequestProgress::handleOutcome(const Job& job, Outcome outcome) {
    const bool failed = outcome == Outcome::CannotStart || outcome == Outcome::GaveUp;
    headFailureStreak_ = failed ? headFailureStreak_ + 1 : 0;
    switch (outcome) {
        case Outcome::Completed:
            downloadFinishedWithoutErrors(job);
            break;
        case Outcome::NotFound:
            downloadFinishedWithFileNotExist(job);
            break;
        case Outcome::GaveUp:
            engine::logf("download of %s keeps failing; it moves to the end of the queue",
                         engine::redactUrl(job.url).c_str());
            downloadFinishedWithErrors(job);
            break;
        case Outcome::Interrupted:
        case Outcome::CannotStart:
            downloadFinishedWithErrors(job);
            break;
    }
}

void HttpRequestProgress::downloadFinishedWithoutErrors(const Job& job) {
    // Cleared before anything below starts a worker, because startWorkerForHead sets it to true
    // again.
    _is_running = false;
    auto& files = engine::FileSystem::getInstance();
    const std::string destination = rootPath_ + job.file;
    const auto entry = std::find_if(request_queue.begin(), request_queue.end(),
                                    [&](const auto& e) { return job.matches(e); });
    if (entry == request_queue.end()) {
        startNextOrEnd();
        return;
    }
    const RequestParams params = entry->params;
    if (!files.renameFile(job.tempPath, destination)) {
        engine::logf("rename error - %s", destination.c_str());
        files.removeFile(job.tempPath);
        if (++moveFailures_[job.tempPath] >= kMaxMoveAttempts) {
            engine::logf("dropping download of %s after %d failed moves", destination.c_str(),
                         kMaxMoveAttempts);
            moveFailures_.erase(job.tempPath);
            removeRequestFromQueue(params);
            request_queue.remove_if([&](const auto& e) { return job.matches(e); });
        } else {
            // The entry stays at the head with its partial file deleted, so the next worker
            // downloads it again from the beginning.
            entry->startOffset = 0;
        }
        startNextOrEnd();
        return;
    }
    moveFailures_.erase(job.tempPath);
    removeRequestFromQueue(params);
    params.completedCallback();
    request_queue.remove_if([&](const auto& e) { return job.matches(e); });
    if (!request_queue.empty() && !_is_running) {
        startWorkerForHead();
    }
}

// Puts the entry at the back with its current offset and leaves the saved list alone, so the
// download also survives a restart. A lone entry simply becomes the head again.
void HttpRequestProgress::downloadFinishedWithErrors(const Job& job) {
    const auto entry = std::find_if(request_queue.begin(), request_queue.end(),
                                    [&](const auto& e) { return job.matches(e); });
    if (entry != request_queue.end()) {
        // Copied first, because remove_if destroys the entry that the iterator points to.
        InnerRequestParams moved = *entry;
        moved.startOffset = fileSize(job.tempPath);
        request_queue.remove_if([&](const auto& e) { return job.matches(e); });
        request_queue.push_back(std::move(moved));
    }
    _is_running = false;
    // After a stop the queue stays idle until the next resume or request.
    if (request_queue.empty() || progressResultForAllStop.load() == 0) {
        startNextOrEnd();
    }
}

void HttpRequestProgress::downloadFinishedWithFileNotExist(const Job& job) {
    _is_running = false;
    const auto entry = std::find_if(request_queue.begin(), request_queue.end(),
                                    [&](const auto& e) { return job.matches(e); });
    if (entry != request_queue.end()) {
        // Must come before remove_if, as it reads the parameters from the entry itself. The
        // request leaves both queues without any callback.
        removeRequestFromQueue(entry->params);
    }
    engine::FileSystem::getInstance().removeFile(job.tempPath);
    request_queue.remove_if([&](const auto& e) { return job.matches(e); });
    if (!request_queue.empty() && !_is_running) {
        startWorkerForHead();
    }
    engine::log("file not exist on server");
}

void HttpRequestProgress::startNextOrEnd() {
    if (request_queue.empty()) {
        engine::log("end of HttpRequestProgress queue");
    } else {
        startWorkerForHead();
    }
}
