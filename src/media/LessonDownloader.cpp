/*
 * Collects the media URLs from a lesson's JSON, keeps that document beside a folder for the
 * lesson, and queues the media not yet stored with HttpRequestProgress. A file's name comes from a
 * hash of its URL, so lookup, saving, removal and queued downloads arrive at the same path without
 * any index. A medium counts as stored when a file exists at that path; its content is not checked
 * here.
 */
#include "media/LessonDownloader.h"

#include <rapidjson/document.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ReadBack.h"
#include "media/HttpRequestProgress.h"
#include "media/MurmurHash2.h"
#include "media/WebUrl.h"

namespace {

LessonDownloader* instance = nullptr;
// Kept outside the instance, so it survives destroyInstance; a change affects only documents
// parsed afterwards.
bool lowResolutionScreen = false;

// A kept lesson document larger than this is set aside unread (the API client's bound for the
// documents it receives).
constexpr size_t kLessonDocumentMaxBytes = 32 << 20;

constexpr const char* kUrlMembers[] = {"video_url", "image_url", "question_voice_url",
                                       "sound_url", "voice_url", "voice_slow_url",
                                       "full_url"};

std::string stringOrEmpty(const rapidjson::Value& value) {
    // Passing the length keeps any zero bytes inside the string; a value of another type becomes
    // "".
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : "";
}

// Walks the document depth first and appends to `urls`, duplicates and empty strings included; the
// caller sorts that out.
void parseJson(const rapidjson::Value& value, std::vector<std::string>& urls) {
    if (value.IsArray()) {
        for (const auto& element : value.GetArray()) {
            parseJson(element, urls);
        }
        return;
    }
    if (!value.IsObject()) {
        return;
    }
    for (const char* name : kUrlMembers) {
        auto member = value.FindMember(name);
        if (member == value.MemberEnd()) {
            continue;
        }
        if (lowResolutionScreen && std::string(name) == "video_url") {
            // The low-resolution address takes the place of the normal one, so one video gives one
            // URL. An object without "video_url" never gets this far, even if it has the low one.
            const auto low = value.FindMember("video_url_low");
            if (low != value.MemberEnd()) {
                member = low;
            }
        }
        urls.push_back(stringOrEmpty(member->value));
    }
    // Descends into the members handled above as well; a plain string adds nothing there, being
    // neither array nor object.
    for (const auto& member : value.GetObject()) {
        parseJson(member.value, urls);
    }
}

}  // namespace

LessonDownloader::LessonDownloader()
    : writablePath_(engine::FileSystem::getInstance().getWritablePath()) {
    engine::FileSystem::getInstance().createDirectory(writablePath_ + "lessons_content");
}

LessonDownloader* LessonDownloader::getInstance() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (instance == nullptr) {
        instance = new LessonDownloader();
    }
    return instance;
}

void LessonDownloader::destroyInstance() {
    // Pointers from an earlier getInstance are dead after this, while the stored files stay for
    // the next instance.
    delete instance;
    instance = nullptr;
}

void LessonDownloader::setLowResolutionScreen(bool lowResolution) {
    lowResolutionScreen = lowResolution;
}

std::string LessonDownloader::lessonFolder(int lessonId) const {
    return writablePath_ + "lessons_content/" + std::to_string(lessonId);
}

std::string LessonDownloader::lessonDocumentPath(int lessonId) const {
    return lessonFolder(lessonId) + ".json";
}

std::vector<std::string> LessonDownloader::collectUrls(const std::string& json) {
    std::vector<std::string> urls;
    rapidjson::Document document;
    if (engine::parseBoundedJson(json, document)) {
        parseJson(document, urls);
    }
    return urls;
}

void LessonDownloader::downloadLessonContent(int lessonId, const std::string& json) {
    auto urls = collectUrls(json);
    // `unique` drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b, b and
    // then a, b.
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    if (urls.empty()) {
        return;
    }
    auto& files = engine::FileSystem::getInstance();
    if (!files.isDirectoryExist(lessonFolder(lessonId))) {
        files.createDirectory(lessonFolder(lessonId));
    }
    // An unchanged document is not written again. One that is absent or cannot be read comes back
    // as "", so it differs and is written.
    if (getLessonDocument(lessonId) != json) {
        files.writeStringToFile(json, lessonDocumentPath(lessonId));
    }
    for (const auto& url : urls) {
        if (!getContentFullPath(lessonId, url).empty()) {
            continue;
        }
        HttpRequestProgress::RequestParams params;
        params.url = url;
        // Relative to the writable path, and it must name the same file as getContentFullPath: for
        // lesson 7, "lessons_content/7/" plus the hashed name. Otherwise a finished download would
        // never be found.
        params.file = "lessons_content/" + std::to_string(lessonId) + "/" + getHashedFilename(url);
        HttpRequestProgress::getInstance()->sendRequest(params);
    }
}

std::string LessonDownloader::getContentFullPath(int lessonId, const std::string& url) const {
    const std::string path = lessonFolder(lessonId) + "/" + getHashedFilename(url);
    return engine::FileSystem::getInstance().isFileExist(path) ? path : "";
}

// Prefers the stored file, then streams from the web address; "" tells the caller there is nothing
// to play.
std::string LessonDownloader::getPlayableSource(int lessonId, const std::string& url) const {
    std::string stored = getContentFullPath(lessonId, url);
    if (!stored.empty()) {
        return stored;
    }
    if (isWebUrl(url)) {
        return url;
    }
    engine::logf("lesson %d: medium %s is neither stored nor an http(s) address; not played",
                 lessonId, engine::redactUrl(url).c_str());
    return "";
}

std::string LessonDownloader::getHashedFilename(const std::string& url) {
    std::string name = std::to_string(murmurHash2(url));
    // Looks anywhere in the URL, so "clip.mp4?x=1" keeps the extension too. Changing this naming
    // would orphan files already stored.
    if (url.find(".mp4") != std::string::npos) {
        name += ".mp4";
    }
    return name;
}

void LessonDownloader::saveContent(int lessonId, const std::string& url, const std::string& text) {
    saveContent(lessonId, url, std::vector<uint8_t>(text.begin(), text.end()));
}

void LessonDownloader::saveContent(int lessonId, const std::string& url,
                                   const std::vector<uint8_t>& data) {
    auto& files = engine::FileSystem::getInstance();
    // A picture may be saved before downloadLessonContent has made the folder for this lesson.
    files.createDirectory(lessonFolder(lessonId));
    const std::string path = lessonFolder(lessonId) + "/" + getHashedFilename(url);
    files.writeDataToFile(data, path);
}

void LessonDownloader::removeContent(int lessonId, const std::string& url) {
    engine::FileSystem::getInstance().removeFile(lessonFolder(lessonId) + "/" +
                                                 getHashedFilename(url));
}

// Every result other than a successful read gives "", so callers cannot tell an absent document
// from an oversized one.
std::string LessonDownloader::getLessonDocument(int lessonId) const {
    std::string text;
    return engine::readBackFile(lessonDocumentPath(lessonId), kLessonDocumentMaxBytes, text) ==
                   engine::ReadBack::Read
               ? text
               : "";
}

void LessonDownloader::removeCache(int lessonId) {
    auto& files = engine::FileSystem::getInstance();
    files.removeDirectory(lessonFolder(lessonId));
    // The document lies beside the folder, as "7.json" next to "7", so removing the folder does
    // not take it along.
    files.removeFile(lessonDocumentPath(lessonId));
}
