#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/network/HttpRequest.h"

namespace engine {

class CurlShare;

// The settings a transfer is made with, taken when it is sent.
struct TransferOptions {
    int connectTimeoutSeconds = 60;
    int readTimeoutSeconds = 60;
    // Every trusted CA as one PEM text (the system's and the configured file's); null for the
    // system's only.
    std::shared_ptr<const std::string> caBundle;
};

// One request as a libcurl easy handle with its buffers. Made on the main thread, then run
// by the worker; internal to HttpClient.
//
// The reply is complete when libcurl reports the transfer done; `finish` turns it into the
// HttpResponse and moves the request out, so that destroying a finished transfer (on any
// thread) never releases what the request's callback holds.
class CurlTransfer {
public:
    CurlTransfer(HttpRequestPtr request, const TransferOptions& options, const CurlShare& share);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Null when libcurl could not make a handle; `finish` then reports that.
    CURL* handle() const { return handle_; }
    HttpResponse finish(CURLcode result);

private:
    static size_t onData(char* data, size_t size, size_t count, void* self);

    HttpRequestPtr request_;
    CURL* handle_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::vector<char> body_;
    std::vector<char> received_;
    size_t maxReplyBytes_ = 0;  // 0: no limit
    bool tooLarge_ = false;
    std::shared_ptr<const std::string> caBundle_;  // libcurl reads it without copying
    char error_[CURL_ERROR_SIZE] = {};
};

// The URL as it may appear in the log: no user name or password, no query (a query may
// carry encrypted credentials), no fragment.
std::string urlForLog(const std::string& url);

}  // namespace engine
