/*
 * Serves lesson pictures synchronously: a stored path is returned at once, otherwise curl fetches
 * the picture into a scratch file, which is read back into memory and handed to LessonDownloader
 * for storing. Fetches share one scratch name, so two must not run at the same time. Sprite
 * creation sits on top of this path lookup and removes a stored copy that does not decode.
 */
#include "media/ImageHelper.h"

#include <curl/curl.h>

#include <cstdio>

#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"
#include "media/HtmlReply.h"
#include "media/LessonDownloader.h"

namespace {

// The fetch blocks the main thread: a stalled server must not freeze the screen for longer
// than these (build settings "picture_fetch_connect_timeout", "picture_fetch_timeout").
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kTotalTimeoutSeconds = 15;

long secondsSetting(const char* key, int defaultValue) {
    const int seconds = engine::BuildSettings::getInstance().getInt(key, defaultValue);
    // Zero must not reach libcurl, which takes a zero total timeout as no limit at all; negative
    // settings fall back to the default too.
    return seconds > 0 ? seconds : defaultValue;
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    // libcurl compares this result with the byte count it passed in and fails the transfer when
    // they differ, so a short write ends the fetch.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Fetches `url` into `scratchPath`; true when the transfer succeeded.
bool fetchInto(const std::string& url, const std::string& scratchPath) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return false;
    }
    // "wb" empties whatever an earlier failed fetch left under this name.
    FILE* file = std::fopen(scratchPath.c_str(), "wb");
    if (file == nullptr) {
        curl_easy_cleanup(curl);
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     secondsSetting("picture_fetch_connect_timeout", kConnectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                     secondsSetting("picture_fetch_timeout", kTotalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Turns a reply of 400 or above into an error result, so that its body is not taken for a
    // picture.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    const CURLcode result = curl_easy_perform(curl);
    char* type = nullptr;
    // The type string belongs to the curl handle, so it has to be judged before the cleanup below
    // frees it.
    const bool htmlPage = result == CURLE_OK &&
                          curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK &&
                          isHtmlContentType(type);
    curl_easy_cleanup(curl);
    // Closing flushes the buffered bytes, so a failed write may first show here; the fetch then
    // fails even though the transfer succeeded.
    const bool closed = std::fclose(file) == 0;
    if (result != CURLE_OK) {
        engine::logf("Error while perform curl request %s", curl_easy_strerror(result));
        return false;
    }
    if (htmlPage) {
        engine::log("Error - the server answered with an HTML page instead of the picture");
        return false;
    }
    return closed;
}

}  // namespace

std::string ImageHelper::downloadImageSync(int lessonId, const std::string& url) {
    if (url.empty()) {
        return "";
    }
    auto* cache = LessonDownloader::getInstance();
    std::string stored = cache->getContentFullPath(lessonId, url);
    if (!stored.empty()) {
        return stored;
    }
    auto& files = engine::FileSystem::getInstance();
    const std::string scratch = files.getWritablePath() + "tmp_img";
    if (!fetchInto(url, scratch)) {
        return "";
    }
    const auto buffer = files.getDataFromFile(scratch);
    // Removed before the empty check, so the scratch file goes whether or not it held anything.
    files.removeFile(scratch);
    if (buffer.empty()) {
        return "";
    }
    cache->saveContent(lessonId, url, buffer);
    // Read the cache once more instead of recursing: a picture that cannot be stored must not
    // be fetched again and again.
    return cache->getContentFullPath(lessonId, url);
}

engine::RefPtr<engine::Sprite> ImageHelper::getSpriteSync(int lessonId, const std::string& url) {
    if (url.empty()) {
        return engine::Sprite::create();
    }
    const std::string path = downloadImageSync(lessonId, url);
    auto sprite = path.empty() ? nullptr : engine::Sprite::create(path);
    if (!path.empty() && !sprite) {
        // A damaged copy: the next use fetches the picture again.
        engine::logf("picture %s does not decode; its stored copy is removed",
                     engine::redactUrl(url).c_str());
        LessonDownloader::getInstance()->removeContent(lessonId, url);
    }
    return sprite ? sprite : engine::Sprite::create("res/alphaPixel.png");
}
