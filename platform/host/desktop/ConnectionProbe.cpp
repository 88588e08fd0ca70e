/*
 * Runs queued GETs one by one on a worker thread and posts each outcome to the main thread. The
 * mutex guards the job queue, and the condition variable wakes the worker for a new job or for
 * shutdown. The atomic stop flag is also polled by libcurl during a transfer, which is how the
 * destructor can join without waiting for the full time-out.
 */
#include "host/desktop/ConnectionProbe.h"

#include <curl/curl.h>

#include "engine/base/MainThread.h"

namespace host {

namespace {

// Reporting the full size as consumed matters: a smaller number would make libcurl fail the
// transfer with a write error.
size_t discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Lets a probe in flight end as soon as the worker is asked to stop.
int abortWhenStopping(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

}  // namespace

ConnectionProbe::ConnectionProbe() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    worker_ = std::thread([this] { run(); });
}

ConnectionProbe::~ConnectionProbe() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its wait condition and
        // going to sleep.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void ConnectionProbe::probe(const std::string& url, Done done) {
    ENGINE_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({url, std::move(done)});
    }
    wake_.notify_all();
}

void ConnectionProbe::run() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so probe can queue more jobs without blocking the main
        // thread during a slow request.
        std::string failure = get(job.url);
        std::weak_ptr<int> alive = alive_;
        engine::runOnMainThread([alive, done = std::move(job.done), failure = std::move(failure)] {
            // Expired once the probe object is destroyed, so a result still queued at that time is
            // dropped.
            if (!alive.expired()) {
                done(failure.empty(), failure);
            }
        });
    }
}

std::string ConnectionProbe::get(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return "libcurl is not available";
    }
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for time-outs, which would be unsuitable on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping_);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        // The error buffer may stay empty, in which case the general text for the result code is
        // used.
        return error[0] != '\0' ? error : curl_easy_strerror(result);
    }
    // A 204 passes, while a 301 fails, because libcurl does not follow redirects unless told to.
    if (status < 200 || status >= 300) {
        return "HTTP status " + std::to_string(status);
    }
    return "";
}

}  // namespace host
