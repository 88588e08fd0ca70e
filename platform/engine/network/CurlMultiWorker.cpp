/*
 * Runs transfers on one background thread that owns the multi handle's work. Callers put transfers
 * into one of two locked lists and wake the thread, which admits them, lets libcurl progress, and
 * passes finished replies to the completion. At most one transfer from the ordered list runs at a
 * time, tracked by its handle, while the others run beside it. Destruction sets a flag, wakes and
 * joins the thread, then frees the transfers before the multi handle.
 */
#include "engine/network/CurlMultiWorker.h"

namespace engine {

namespace {

// The longest the worker sleeps without news; libcurl's own timers usually wake it sooner.
constexpr int kPollLimitMs = 1000;

}  // namespace

CurlMultiWorker::CurlMultiWorker(Completion onDone)
    : onDone_(std::move(onDone)), multi_(curl_multi_init()) {
    if (multi_ != nullptr) {
        thread_ = std::thread([this] { run(); });
    }
}

CurlMultiWorker::~CurlMultiWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (multi_ != nullptr) {
        // Interrupts the worker's poll; without it the join could wait for the whole poll limit.
        curl_multi_wakeup(multi_);
        thread_.join();
    }
    running_.clear();  // the worker removed their handles from the multi handle
    queued_.clear();
    immediate_.clear();
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
}

void CurlMultiWorker::enqueue(std::unique_ptr<CurlTransfer> transfer) {
    submit(std::move(transfer), queued_);
}

void CurlMultiWorker::startNow(std::unique_ptr<CurlTransfer> transfer) {
    submit(std::move(transfer), immediate_);
}

void CurlMultiWorker::submit(std::unique_ptr<CurlTransfer> transfer,
                             std::deque<std::unique_ptr<CurlTransfer>>& into) {
    if (multi_ == nullptr) {
        onDone_(transfer->finish(CURLE_FAILED_INIT));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        into.push_back(std::move(transfer));
    }
    // The worker may be asleep in curl_multi_poll, and the wakeup makes it loop round and admit
    // the transfer now.
    curl_multi_wakeup(multi_);
}

void CurlMultiWorker::run() {
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                break;
            }
            admitLocked();
        }
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        if (collectFinished()) {
            continue;  // start the next queued transfer without waiting
        }
        curl_multi_poll(multi_, nullptr, 0, kPollLimitMs, nullptr);
    }
    for (const auto& [handle, transfer] : running_) {
        curl_multi_remove_handle(multi_, handle);
    }
}

// Both lists are emptied under the caller's lock. A transfer that fails to start calls `onDone_`
// with that lock held, so the completion must not call `enqueue` or `startNow`.
void CurlMultiWorker::admitLocked() {
    for (auto& transfer : immediate_) {
        start(std::move(transfer), false);
    }
    immediate_.clear();
    // A queued transfer that cannot start leaves `queueHead_` null, so the loop goes on to the
    // next one instead of stalling the queue.
    while (queueHead_ == nullptr && !queued_.empty()) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        start(std::move(next), true);
    }
}

void CurlMultiWorker::start(std::unique_ptr<CurlTransfer> transfer, bool fromQueue) {
    CURL* handle = transfer->handle();
    if (handle == nullptr || curl_multi_add_handle(multi_, handle) != CURLM_OK) {
        onDone_(transfer->finish(CURLE_FAILED_INIT));
        // The transfer holds nothing of the request any more; destroying it here is safe.
        return;
    }
    if (fromQueue) {
        queueHead_ = handle;
    }
    running_.emplace(handle, std::move(transfer));
}

bool CurlMultiWorker::collectFinished() {
    bool queueAdvanced = false;
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &pending)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* handle = message->easy_handle;
        // The result is copied out first because the message is no longer valid once the handle is
        // removed from the multi handle.
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, handle);
        const auto it = running_.find(handle);
        if (it == running_.end()) {
            continue;
        }
        // Ownership leaves the map before the completion runs, and the transfer is destroyed at
        // the end of this pass.
        std::unique_ptr<CurlTransfer> transfer = std::move(it->second);
        running_.erase(it);
        if (handle == queueHead_) {
            queueHead_ = nullptr;
            queueAdvanced = true;
        }
        onDone_(transfer->finish(result));
    }
    return queueAdvanced;
}

}  // namespace engine
