#pragma once

#include <curl/curl.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/network/CurlTransfer.h"

namespace engine {

// One thread running a libcurl multi handle: queued transfers strictly one after another in
// the order they were enqueued, immediate ones at once and side by side with the queue. The
// multi handle keeps connections open between transfers, so a queue of requests to one
// server reuses one connection. Internal to HttpClient.
//
// `onDone` runs on the worker thread for every finished transfer, in completion order (on the
// calling thread when libcurl could not even make the multi handle).
// Destroying the worker (any thread but its own) stops it without calling `onDone` again; the
// transfers still running or waiting are destroyed on the destroying thread.
class CurlMultiWorker {
public:
    using Completion = std::function<void(HttpResponse)>;

    explicit CurlMultiWorker(Completion onDone);
    ~CurlMultiWorker();
    CurlMultiWorker(const CurlMultiWorker&) = delete;
    CurlMultiWorker& operator=(const CurlMultiWorker&) = delete;

    void enqueue(std::unique_ptr<CurlTransfer> transfer);
    void startNow(std::unique_ptr<CurlTransfer> transfer);

private:
    // Any thread: hands a transfer to the worker through `into` (guarded by the lock).
    void submit(std::unique_ptr<CurlTransfer> transfer,
                std::deque<std::unique_ptr<CurlTransfer>>& into);
    void run();
    // Worker thread, under the lock: moves new work into the multi handle.
    void admitLocked();
    // Worker thread: hands every finished transfer to `onDone`; true when the queue's transfer
    // was among them (the next one can start at once).
    bool collectFinished();
    void start(std::unique_ptr<CurlTransfer> transfer, bool fromQueue);

    Completion onDone_;
    CURLM* multi_ = nullptr;

    std::mutex mutex_;  // guards the three below
    std::deque<std::unique_ptr<CurlTransfer>> queued_;
    std::deque<std::unique_ptr<CurlTransfer>> immediate_;
    bool stopping_ = false;

    // Worker thread only (until it is joined).
    std::unordered_map<CURL*, std::unique_ptr<CurlTransfer>> running_;
    CURL* queueHead_ = nullptr;  // the running queued transfer, if any

    std::thread thread_;
};

}  // namespace engine
