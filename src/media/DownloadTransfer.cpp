#include "media/DownloadTransfer.h"

#include <sys/stat.h>

#include <curl/curl.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "media/HtmlReply.h"

namespace {

constexpr int kMaxRestarts = 2;

// "Content-Range: bytes 100-199/200" -> start 100, total 200; "bytes */200" -> start -1.
bool parseContentRange(const std::string& line, int64_t& start, int64_t& total) {
    const char* prefix = "content-range:";
    if (line.size() < std::strlen(prefix) ||
        strncasecmp(line.c_str(), prefix, std::strlen(prefix)) != 0) {
        return false;
    }
    const auto bytes = line.find("bytes", std::strlen(prefix));
    const auto slash = line.find('/', bytes);
    if (bytes == std::string::npos || slash == std::string::npos) {
        return false;
    }
    std::string range = line.substr(bytes + 5, slash - bytes - 5);
    range.erase(0, range.find_first_not_of(' '));
    start = range.rfind('*', 0) == 0 ? -1 : std::strtoll(range.c_str(), nullptr, 10);
    total = std::strtoll(line.c_str() + slash + 1, nullptr, 10);
    return true;
}

// The partial file: emptied for a fresh download, so that it never builds on stray bytes,
// else opened for appending. Null when it cannot be opened.
FILE* openPartialFile(const std::string& path, bool fresh) {
    return std::fopen(path.c_str(), fresh ? "wb" : "ab");
}

int64_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

}  // namespace

// State shared by the libcurl callbacks of one attempt.
struct DownloadTransfer::Attempt {
    CURL* curl = nullptr;
    FILE* file = nullptr;
    int64_t offset = 0;     // bytes of the partial file this attempt builds on
    bool decided = false;   // the first body bytes were judged
    bool accepted = false;  // ... and belong in the file: only then is progress reported
    bool restartFromZero = false;
    bool htmlPage = false;  // the reply was an HTML page, not the file
    int64_t rangeStart = -1;
    int64_t rangeTotal = -1;
    const std::function<bool()>* shouldStop = nullptr;
    const Progress* progress = nullptr;

    long responseCode() const {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Decides, at the first body bytes, whether they belong after the partial bytes. An HTML
    // page is never the file, whatever its status: the partial bytes stay as they were.
    bool acceptBody() {
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (isHtmlContentType(type)) {
            htmlPage = true;
            return false;
        }
        const long code = responseCode();
        if (code == 206) {
            if (rangeStart != offset) {
                restartFromZero = true;
                return false;
            }
            return true;
        }
        if (code == 200 && offset != 0) {
            restartFromZero = true;  // the server ignored the range
            return false;
        }
        return code == 200;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Attempt*>(user);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            self->rangeStart = -1;
            self->rangeTotal = -1;
        }
        parseContentRange(line, self->rangeStart, self->rangeTotal);
        return size * count;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Attempt*>(user);
        if (!self->decided) {
            self->decided = true;
            self->accepted = self->acceptBody();
            if (!self->accepted) {
                return 0;
            }
        }
        return std::fwrite(data, size, count, self->file) * size;
    }

    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* self = static_cast<Attempt*>(user);
        if (self->accepted && total != 0 && *self->progress) {
            (*self->progress)(static_cast<uint64_t>(self->offset + now),
                              static_cast<uint64_t>(self->offset + total));
        }
        return (*self->shouldStop)() ? 1 : 0;
    }
};

DownloadTransfer::DownloadTransfer(std::string url, std::string tempPath, int64_t startOffset,
                                   std::function<bool()> shouldStop, Progress progress)
    : url_(std::move(url)),
      tempPath_(std::move(tempPath)),
      startOffset_(startOffset),
      shouldStop_(std::move(shouldStop)),
      progress_(std::move(progress)) {}

// A transfer that went through holds the whole file only when the reply was the whole body
// (200) or a range that, added to the partial bytes, reaches the total it names (206). A 206
// that stops short, or any other success, leaves a partial file to resume.
bool DownloadTransfer::endsWhole(const Attempt& state, long code) const {
    if (code == 200) {
        return true;
    }
    if (code == 206 && state.rangeTotal >= 0 && sizeOf(tempPath_) == state.rangeTotal) {
        return true;
    }
    engine::logf("Error - the reply (HTTP %ld) ends short of the whole file", code);
    return false;
}

// 416: from byte 0 the file is empty or gone; at the total the server names, the partial file
// is already whole; anywhere else it is not this file's beginning, so the download restarts.
DownloadTransfer::AttemptResult DownloadTransfer::rangeNotSatisfiable(const Attempt& state,
                                                                      Outcome& outcome) const {
    if (startOffset_ == 0) {
        outcome = Outcome::NotFound;
        return AttemptResult::Done;
    }
    if (state.rangeTotal == startOffset_) {
        outcome = Outcome::Completed;
        return AttemptResult::Done;
    }
    return AttemptResult::RestartFromZero;
}

DownloadTransfer::Outcome DownloadTransfer::run() {
    Outcome outcome = Outcome::Transient;
    for (int restarts = 0; attempt(outcome) == AttemptResult::RestartFromZero; ++restarts) {
        if (restarts == kMaxRestarts) {
            return Outcome::Transient;
        }
        startOffset_ = 0;
    }
    return outcome;
}

DownloadTransfer::AttemptResult DownloadTransfer::attempt(Outcome& outcome) {
    Attempt state;
    state.curl = curl_easy_init();
    if (state.curl == nullptr) {
        engine::log("Error - cannot initialize curl");
        outcome = Outcome::CannotStart;
        return AttemptResult::Done;
    }
    state.file = openPartialFile(tempPath_, startOffset_ == 0);
    if (state.file == nullptr) {
        curl_easy_cleanup(state.curl);
        engine::logf("Error - cannot open file \"%s\"", tempPath_.c_str());
        outcome = Outcome::CannotStart;
        return AttemptResult::Done;
    }
    state.offset = startOffset_;
    state.shouldStop = &shouldStop_;
    state.progress = &progress_;

    CURL* curl = state.curl;
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(startOffset_));
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Attempt::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Attempt::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Attempt::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);

    const CURLcode result = curl_easy_perform(curl);
    const long code = state.responseCode();
    const bool flushed = std::fflush(state.file) == 0;
    curl_easy_cleanup(curl);
    std::fclose(state.file);

    // libcurl passes a 416 to a resumed request as a success with no body.
    if (code == 416 && (result == CURLE_OK || result == CURLE_HTTP_RETURNED_ERROR)) {
        return rangeNotSatisfiable(state, outcome);
    }
    if (result == CURLE_OK) {
        outcome = flushed && endsWhole(state, code) ? Outcome::Completed : Outcome::Transient;
        return AttemptResult::Done;
    }
    if (state.htmlPage) {
        engine::log("Error - the server answered with an HTML page instead of the file");
        outcome = Outcome::Transient;
        return AttemptResult::Done;
    }
    engine::logf("Error while perform curl request %s", curl_easy_strerror(result));
    if (shouldStop_()) {
        outcome = Outcome::Stopped;
        return AttemptResult::Done;
    }
    if (state.restartFromZero || result == CURLE_RANGE_ERROR) {
        return AttemptResult::RestartFromZero;
    }
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        outcome = code >= 500 ? Outcome::Transient : Outcome::NotFound;
        return AttemptResult::Done;
    }
    outcome = Outcome::Transient;
    return AttemptResult::Done;
}
