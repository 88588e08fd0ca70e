/*
 * Runs one libcurl transfer per call. get and download both go through fetch and differ only in
 * where the Sink sends the bytes: into the reply's body or into an opened file. curl hands each
 * chunk to onData, which counts it against the limit and can stop the transfer. Failures come back
 * in Reply, with transferred false and a reason in error.
 */
#include "Fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr long kConnectSeconds = 10;
constexpr long kTotalSeconds = 60;
constexpr long kMaxRedirects = 5;

// Shared between fetch and onData for one transfer. Exactly one of memory and file is set, and
// onData relies on that when it writes to file without a check.
struct Sink {
    std::string* memory = nullptr;
    FILE* file = nullptr;
    size_t written = 0;
    size_t limit = 0;
    bool tooLarge = false;
};

// Returning anything but the chunk's byte count makes curl abort, which also covers a short fwrite
// on a full disk. With a limit of 100 and 90 bytes written, a chunk of 20 is refused whole, while
// one of 10 still fits.
size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink.written + bytes > sink.limit) {
        sink.tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink.written += bytes;
    if (sink.memory != nullptr) {
        sink.memory->append(data, bytes);
        return bytes;
    }
    return std::fwrite(data, 1, bytes, sink.file);
}

// Turns "Image/JPEG; charset=x" into "image/jpeg". Without a semicolon, find gives npos and the
// whole header is kept; a null header gives an empty type.
std::string mediaType(const char* header) {
    std::string type = header == nullptr ? "" : header;
    type = type.substr(0, type.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(),
                              [](unsigned char c) { return std::isspace(c) != 0; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

}  // namespace

Fetcher::Fetcher(size_t maxBytes) : maxBytes_(maxBytes) {}

// rfind with position 0 can match only at the start. Upper-case schemes are not accepted.
bool Fetcher::isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

Fetcher::Reply Fetcher::get(const std::string& url) const {
    return fetch(url, nullptr);
}

Fetcher::Reply Fetcher::download(const std::string& url, const std::string& path) const {
    return fetch(url, &path);
}

Fetcher::Reply Fetcher::fetch(const std::string& url, const std::string* path) const {
    Reply reply;
    if (!isHttpUrl(url)) {
        reply.error = "not an http(s) URL";
        return reply;
    }
    Sink sink;
    sink.limit = maxBytes_;
    if (path != nullptr) {
        sink.file = std::fopen(path->c_str(), "wb");
        if (sink.file == nullptr) {
            reply.error = "cannot write " + *path;
            return reply;
        }
    } else {
        sink.memory = &reply.body;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        reply.error = "no curl handle";
        if (sink.file != nullptr) {
            std::fclose(sink.file);
        }
        return reply;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Stops a transfer early when the server announces its size; a reply of unannounced length is
    // bounded by onData instead.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalSeconds);
    // Keeps curl from using signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // The string belongs to the curl handle, so it must be copied before the cleanup below.
    reply.contentType = mediaType(type);
    curl_easy_cleanup(curl);
    if (sink.file != nullptr) {
        std::fclose(sink.file);
    }
    // An HTTP error such as 404 is still CURLE_OK here, so callers have to test status as well.
    reply.transferred = code == CURLE_OK;
    // An abort from onData reaches curl as a write error, whose text would mislead, so the size is
    // tested first.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        reply.transferred = false;
        reply.error = "larger than " + std::to_string(maxBytes_) + " bytes";
    } else if (!reply.transferred) {
        reply.error = errorText[0] != 0 ? errorText : curl_easy_strerror(code);
    }
    // The file was closed above, since some platforms refuse to remove an open one.
    if (path != nullptr && (!reply.transferred || reply.status != 200)) {
        std::remove(path->c_str());
    }
    return reply;
}
