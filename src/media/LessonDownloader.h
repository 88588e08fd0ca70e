#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The lesson media cache: every media file of a lesson lives under
// "lessons_content/<lesson id>/" of the writable path, named by `getHashedFilename` of its URL,
// so that videos, sounds and pictures play from the device once fetched. Missing files are
// queued on the download queue. Main thread.
class LessonDownloader {
public:
    // Created on first use: reads the writable path and makes "lessons_content".
    static LessonDownloader* getInstance();
    static void destroyInstance();

    // Whether the screen is a low-resolution one; then an object's "video_url_low" is taken
    // instead of its "video_url". Set by the application shell at start-up.
    static void setLowResolutionScreen(bool lowResolution);

    // Queues every media file of the lesson document `json` that is not stored yet, and keeps
    // the document beside them.
    void downloadLessonContent(int lessonId, const std::string& json);
    // The stored file of `url` in the lesson's folder, or "" when it is not there.
    std::string getContentFullPath(int lessonId, const std::string& url) const;
    // What a lesson's video or sound plays from: the stored file of `url` when there is one,
    // else `url` itself when it is an http(s) address; "" for anything else (a file://
    // address, a bare path, another scheme), with a log line, so that nothing outside the
    // lesson cache is ever opened. A result equal to `url` is to be streamed.
    std::string getPlayableSource(int lessonId, const std::string& url) const;
    // Decimal MurmurHash2 of the URL, then ".mp4" when the URL contains ".mp4".
    static std::string getHashedFilename(const std::string& url);
    // Stores content fetched elsewhere as the file of `url`, replacing an older one.
    void saveContent(int lessonId, const std::string& url, const std::string& text);
    void saveContent(int lessonId, const std::string& url, const std::vector<uint8_t>& data);
    // Removes the stored file of `url` (a damaged copy), so that the next use fetches it again.
    void removeContent(int lessonId, const std::string& url);
    // The lesson document kept beside the lesson's folder ("lessons_content/<id>.json"), written
    // when its media are queued, so that a lesson whose media are stored opens without the
    // network even after the document cache was emptied (a sign-out); "" when there is none.
    std::string getLessonDocument(int lessonId) const;
    // Removes the lesson's folder with everything in it, and its kept document.
    void removeCache(int lessonId);

    // Every media URL of a lesson document in collection order (depth first; an object's own
    // URL members before its children). Empty when the text does not parse.
    static std::vector<std::string> collectUrls(const std::string& json);

private:
    LessonDownloader();
    std::string lessonFolder(int lessonId) const;
    std::string lessonDocumentPath(int lessonId) const;

    std::string writablePath_;
};
