#include "media/AudioHelper.h"

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "media/AudioPlayer.h"
#include "media/HtmlReply.h"
#include "media/LessonDownloader.h"

void AudioHelper::playSound(int lessonId, const std::string& url, std::function<void()> onDone) {
    if (url.empty()) {
        onDone();
        return;
    }
    auto* cache = LessonDownloader::getInstance();
    const std::string path = cache->getContentFullPath(lessonId, url);
    if (!path.empty()) {
        AudioPlayer::releaseAll();
        AudioPlayer::simplePlayFile(path, nullptr);
        onDone();
        return;
    }
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = url;
    request->callback = [lessonId, url, onDone](const engine::HttpResponse& response) {
        if (!response.succeed || response.responseCode != 200) {
            return;
        }
        if (isHtmlContentType(response.contentType.c_str())) {
            engine::logf("sound %s answered with an HTML page; not stored",
                         engine::redactUrl(url).c_str());
            return;  // an error page of the server or a proxy, never the sound
        }
        auto* downloader = LessonDownloader::getInstance();
        downloader->saveContent(lessonId, url,
                                std::vector<uint8_t>(response.data.begin(), response.data.end()));
        if (downloader->getContentFullPath(lessonId, url).empty()) {
            engine::logf("cannot store sound %s", engine::redactUrl(url).c_str());
            return;  // asking again would fetch it again, forever
        }
        playSound(lessonId, url, onDone);
    };
    engine::HttpClient::getInstance().sendImmediate(request);
}
