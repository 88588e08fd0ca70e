/*
 * Provides the main-thread face of the HTTP stack as a single lazily created instance. Sending
 * builds a transfer from the current options and gives it to the worker; the finished response is
 * posted back to the main thread, where the request's callback runs. The instance also loads the
 * cookie file when it is created, and writes it on request and at destruction. The state here has
 * no lock of its own, so the public calls assert the main thread.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/CurlMultiWorker.h"
#include "engine/network/CurlShare.h"
#include "engine/network/CurlTransfer.h"
#include "engine/storage/FileSystem.h"

namespace engine {

namespace {

constexpr int kDefaultTimeoutSeconds = 60;
constexpr const char* kCookieFileName = "cookies.txt";

HttpClient* instance = nullptr;

// Global initialisation has to come before the first handle, so `getInstance` calls this before it
// constructs the client.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's CA bundle as libcurl would load it by default; "" when there is none.
std::string systemCaBundle() {
    CURL* probe = curl_easy_init();
    if (probe == nullptr) {
        return "";
    }
    char* path = nullptr;
    std::string bundle;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path != nullptr) {
        // The path belongs to the probe handle, so the file is read before the handle is cleaned
        // up.
        bundle = FileSystem::getInstance().getStringFromFile(path);
    }
    curl_easy_cleanup(probe);
    return bundle;
}

}  // namespace

struct HttpClient::Impl {
    // Cleared when the client is destroyed: replies already posted to the main thread then
    // drop their callback. Read and written on the main thread only.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    TransferOptions options;
    CurlShare share;  // declared before the worker: it must outlive every transfer
    std::unique_ptr<CurlMultiWorker> worker;

    Impl() {
        options.connectTimeoutSeconds = kDefaultTimeoutSeconds;
        options.readTimeoutSeconds = kDefaultTimeoutSeconds;
        // Runs on the worker thread in normal operation, so it only posts. The task owns a share
        // of the flag, which can therefore still be read after the client is gone, and carries the
        // response with its request to the main thread.
        worker = std::make_unique<CurlMultiWorker>([token = alive](HttpResponse response) {
            runOnMainThread([token, response = std::move(response)] {
                // The flag is checked when the task runs, not when it is posted, so destroying the
                // client in between suppresses the callback.
                if (*token && response.request->callback) {
                    response.request->callback(response);
                }
            });
        });
    }

    std::unique_ptr<CurlTransfer> makeTransfer(const HttpRequestPtr& request) const {
        return std::make_unique<CurlTransfer>(request, options, share);
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->share.loadCookies(cookieFilePath());
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::getInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (instance == nullptr) {
        initCurlOnce();
        instance = new HttpClient();
    }
    return *instance;
}

// The order matters: the flag silences replies already posted, the worker is joined, and the
// cookies are written while the share still exists. A later `getInstance` builds a new client that
// reads them back.
void HttpClient::destroyInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (instance == nullptr) {
        return;
    }
    *instance->impl_->alive = false;
    instance->impl_->worker.reset();  // stops every transfer; no cookie changes after this
    instance->flushCookies();
    delete instance;
    instance = nullptr;
}

void HttpClient::send(const HttpRequestPtr& request) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (request != nullptr) {
        // The transfer copies the options now, so later timeout or CA changes affect only requests
        // sent afterwards.
        impl_->worker->enqueue(impl_->makeTransfer(request));
    }
}

void HttpClient::sendImmediate(const HttpRequestPtr& request) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (request != nullptr) {
        impl_->worker->startNow(impl_->makeTransfer(request));
    }
}

void HttpClient::setTimeoutForConnect(int seconds) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Zero and negative values become 1, because libcurl takes a zero here as its own default
    // timeout.
    impl_->options.connectTimeoutSeconds = std::max(seconds, 1);
}

void HttpClient::setTimeoutForRead(int seconds) {
    ENGINE_ASSERT_MAIN_THREAD();
    // A zero would switch the stall check off in libcurl, so the smallest value is 1.
    impl_->options.readTimeoutSeconds = std::max(seconds, 1);
}

int HttpClient::getTimeoutForConnect() const {
    ENGINE_ASSERT_MAIN_THREAD();
    return impl_->options.connectTimeoutSeconds;
}

int HttpClient::getTimeoutForRead() const {
    ENGINE_ASSERT_MAIN_THREAD();
    return impl_->options.readTimeoutSeconds;
}

void HttpClient::setCaFile(const std::string& path) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Cleared first, so an empty path or an unreadable file falls back to the system's CAs.
    // Transfers already made keep their own reference to the old bundle.
    impl_->options.caBundle = nullptr;
    if (path.empty()) {
        return;
    }
    const std::string extra = FileSystem::getInstance().getStringFromFile(path);
    if (extra.empty()) {
        log("HttpClient: cannot read the CA file " + path);
        return;
    }
    // The newline keeps the last line of the system text from running into the first line of the
    // extra file when the former has no line end.
    impl_->options.caBundle = std::make_shared<const std::string>(systemCaBundle() + "\n" + extra);
}

void HttpClient::flushCookies() {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->share.writeCookies(cookieFilePath());
}

void HttpClient::clearCookies() {
    ENGINE_ASSERT_MAIN_THREAD();
    impl_->share.clearCookies();
    // Writing the emptied store at once keeps the old cookies from being loaded again by the next
    // client.
    impl_->share.writeCookies(cookieFilePath());
}

std::string HttpClient::cookieFilePath() const {
    // The name is appended directly, so the writable path has to end with a separator.
    return FileSystem::getInstance().getWritablePath() + kCookieFileName;
}

}  // namespace engine
