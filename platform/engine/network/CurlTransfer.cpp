/*
 * Wraps one libcurl easy handle for one HTTP request, from set-up to response. The constructor
 * sets all options, whoever drives the handle runs it, `onData` gathers the reply meanwhile, and
 * `finish` turns libcurl's result into an `HttpResponse`. libcurl keeps pointers into this object
 * and its buffers, so the object must stay at its address while the handle lives. `finish` moves
 * the request and the data out and is therefore called once.
 */
#include "engine/network/CurlTransfer.h"

#include <strings.h>

#include "engine/base/Log.h"
#include "engine/network/CurlShare.h"

namespace engine {

namespace {

constexpr long kMaxRedirects = 10;

bool hasHeader(const std::vector<std::string>& headers, const std::string& name) {
    for (const auto& header : headers) {
        // The colon must follow the name directly, so "Expect: x" matches "Expect" but "Expected:
        // x" does not. The size test keeps the index inside the string.
        if (header.size() > name.size() && header[name.size()] == ':' &&
            strncasecmp(header.c_str(), name.c_str(), name.size()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string urlForLog(const std::string& url) {
    const std::string redacted = redactUrl(url);
    return redacted.substr(0, redacted.find_first_of("?#"));
}

CurlTransfer::CurlTransfer(HttpRequestPtr request, const TransferOptions& options,
                           const CurlShare& share)
    : request_(std::move(request)),
      handle_(curl_easy_init()),
      maxReplyBytes_(request_->maxReplyBytes),
      caBundle_(options.caBundle) {
    // The object stays valid without a handle; `finish` then reports the failure as a response.
    if (handle_ == nullptr) {
        return;
    }
    if (maxReplyBytes_ != 0) {
        // A reply that announces its length fails before any byte of it is read.
        curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(maxReplyBytes_));
    }
    share.attach(handle_);
    curl_easy_setopt(handle_, CURLOPT_URL, request_->url.c_str());
    curl_easy_setopt(handle_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own list, so a server cannot send the transfer on to another scheme
    // such as file.
    curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, "Zintra");
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onData);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);

    // Certificates are always verified; only the set of trusted CAs can change.
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (caBundle_ != nullptr) {
        curl_blob blob{};
        blob.data = const_cast<char*>(caBundle_->data());
        blob.len = caBundle_->size();
        // libcurl reads the certificates in place, so `caBundle_` has to hold them as long as the
        // handle lives. The path is cleared on the next line so that a default bundle file is not
        // used as well.
        blob.flags = CURL_BLOB_NOCOPY;
        curl_easy_setopt(handle_, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(handle_, CURLOPT_CAINFO_BLOB, &blob);
    }

    // A connection that takes longer to open, or a reply that stalls (no byte at all) for
    // longer, ends the transfer; a slow but moving download is left alone.
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, long{options.connectTimeoutSeconds});
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, long{options.readTimeoutSeconds});

    for (const auto& header : request_->headers) {
        headers_ = curl_slist_append(headers_, header.c_str());
    }
    if (request_->type == HttpRequest::Type::Post) {
        // libcurl does not copy the data given as POSTFIELDS; this member keeps the bytes in place
        // until the transfer is over.
        body_ = request_->body;
        // No "100-continue" round trip before a large body; servers rarely need it.
        if (!hasHeader(request_->headers, "Expect")) {
            // A header with nothing after the colon tells libcurl to leave it out. An "Expect"
            // given by the request is respected.
            headers_ = curl_slist_append(headers_, "Expect:");
        }
        curl_easy_setopt(handle_, CURLOPT_POST, 1L);
        // The explicit size lets a body contain zero bytes. An empty body still passes a non-null
        // pointer, because with null libcurl would ask a read callback for the data.
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_.size()));
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body_.empty() ? "" : body_.data());
    } else {
        curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    }
    // Set after the last append; libcurl keeps the pointer and does not copy the list.
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

CurlTransfer::~CurlTransfer() {
    if (handle_ != nullptr) {
        // The handle goes first because it still refers to the header list.
        curl_easy_cleanup(handle_);
    }
    curl_slist_free_all(headers_);
}

HttpResponse CurlTransfer::finish(CURLcode result) {
    HttpResponse response;
    response.request = std::move(request_);
    if (handle_ == nullptr) {
        response.errorBuffer = "cannot create a transfer";
    } else {
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.responseCode);
        char* type = nullptr;
        if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            // The string belongs to the handle, so it is copied into the response.
            response.contentType = type;
        }
        // Tested before the general case: a stop by `onData` arrives here as a plain write error,
        // whose message would hide the real cause. The partial data are dropped.
        if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
            response.errorBuffer = "reply larger than " + std::to_string(maxReplyBytes_) + " bytes";
            received_.clear();
        } else if (result != CURLE_OK) {
            // libcurl's buffer is more specific than the generic text for the code, but may be
            // empty.
            response.errorBuffer = error_[0] != '\0' ? error_ : curl_easy_strerror(result);
        } else if (response.responseCode < 200 || response.responseCode > 299) {
            // The body is kept, so a caller can still read what a 404 reply said.
            response.errorBuffer = "HTTP status " + std::to_string(response.responseCode);
        } else {
            response.succeed = true;
        }
    }
    response.data = std::move(received_);
    if (!response.succeed) {
        const char* method = response.request->type == HttpRequest::Type::Post ? "POST" : "GET";
        log(std::string("HttpClient: ") + method + " " + urlForLog(response.request->url) +
            " failed: " + response.errorBuffer);
    }
    return response;
}

size_t CurlTransfer::onData(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    auto& received = transfer->received_;
    const size_t bytes = size * count;
    // With a limit of 1000 and 900 bytes held, a chunk of 200 exceeds the remaining 100 and is
    // refused whole. What is held never passes the limit, so the subtraction cannot wrap. A limit
    // of 0 means none.
    if (transfer->maxReplyBytes_ != 0 && bytes > transfer->maxReplyBytes_ - received.size()) {
        transfer->tooLarge_ = true;
        return 0;  // ends the transfer with a write error
    }
    received.insert(received.end(), data, data + bytes);
    return bytes;
}

}  // namespace engine
