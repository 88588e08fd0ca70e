#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The background download queue: files are fetched one at a time by a worker thread into a
// partial file under "unfinishedCache/" that survives interruptions, then moved to their
// destination under the writable path. A stopped download continues from the byte where it
// stopped; the list of unfinished downloads is saved in "unfinishedCache/queue" so that a new
// process picks them up again with `resumeDownload`. That file is written durably off the main
// thread, so the main thread never waits for the disk.
//
// Everything but `stopAllDownloads` is main-thread only; progress and completion callbacks run
// on the main thread. Failures are reported only in the log; callers learn of success through
// `completedCallback` or by finding the file in place.
class HttpRequestProgress {
public:
    struct RequestParams {
        std::string url;   // empty: the request is ignored
        std::string file;  // destination, relative to the writable path
        std::function<void(float)> progressCallback = [](float) {};
        std::function<void()> completedCallback = [] {};

        bool operator==(const RequestParams& other) const {
            return url == other.url && file == other.file;
        }
    };

    struct InnerRequestParams {
        RequestParams params;
        std::string tempPath;     // absolute path of the partial file
        int64_t startOffset = 0;  // bytes already in the partial file when the transfer started
    };

    // Tries of the head in a row that fail for network reasons (a 5xx, a dead host) before it
    // moves to the end of the queue, so that one broken file never holds back the others.
    static constexpr int kMaxTriesPerTurn = 3;

    static HttpRequestProgress* getInstance();
    // Stops the worker and waits for it and for the saved queue file, drops both queues from
    // memory (files stay), and frees the singleton. No callback of an earlier request runs
    // afterwards. For shutdown and tests.
    static void destroyInstance();
    // The saved queue file is written in the background; returns once it holds the saved queue
    // as it was at the call. Any thread.
    static void flushSavedQueue();

    // Once per run: makes "unfinishedCache/" and loads the saved queue file.
    void createRootPath();
    void sendRequest(const RequestParams& params);
    // Requests every saved download again, in saved order, with callbacks that do nothing.
    void resumeDownload();
    // Any thread. The running transfer stops at its next progress report, keeping its bytes.
    static void stopAllDownloads();

    // Pause before a transfer that failed for network reasons is tried again by itself: `first`,
    // doubling up to `max` (1 s and 60 s by default), and doubling on from one turn to the next
    // while every head fails. Also paces entries whose partial file cannot be opened, so that
    // such a queue never spins.
    static void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds max);

    // State, for callers that show it and for tests.
    static size_t activeCount() { return request_queue.size(); }
    static bool isRunning() { return _is_running; }
    std::vector<std::pair<std::string, std::string>> savedQueue() const { return savedQueue_; }

private:
    enum class Outcome;
    struct Job;

    HttpRequestProgress();

    void addRequestToQueue(const RequestParams& params);
    void removeRequestFromQueue(const RequestParams& params);
    void saveDownloadQueue();
    std::string tempPathFor(const RequestParams& params) const;

    void startWorkerForHead();
    static void sendRequest_inner(Job job);
    void handleOutcome(const Job& job, Outcome outcome);
    void downloadFinishedWithoutErrors(const Job& job);
    void downloadFinishedWithErrors(const Job& job);
    void downloadFinishedWithFileNotExist(const Job& job);
    void startNextOrEnd();

    std::string rootPath_;
    bool loaded_ = false;
    std::vector<std::pair<std::string, std::string>> savedQueue_;
    std::map<std::string, int> moveFailures_;  // by partial file
    int headFailureStreak_ = 0;                // heads in a row that could not start or gave up

    static HttpRequestProgress* instance;
    static std::list<InnerRequestParams> request_queue;
    static bool _is_running;
    static std::atomic<int> progressResultForAllStop;
};
