/*
 * Plays a lesson sound from its stored copy, fetching and storing it first when there is none.
 * Both cases end in the same branch: a fetched sound is written to the lesson cache and playSound
 * is called again, which then finds it there. A stored file the host rejects is deleted, so the
 * next request goes back to the network.
 */
#include "media/AudioHelper.h"

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "media/AudioPlayer.h"
#include "media/HtmlReply.h"
#include "media/LessonDownloader.h"

namespace {

void fail(const char* why, const std::string& url, const std::function<void()>& onFailed) {
    engine::logf("sound %s %s", engine::redactUrl(url).c_str(), why);
    if (onFailed) {
        onFailed();
    }
}

}  // namespace

void AudioHelper::playSound(int lessonId, const std::string& url, std::function<void()> onDone,
                            std::function<void()> onFailed) {
    if (url.empty()) {
        onDone();
        return;
    }
    auto* cache = LessonDownloader::getInstance();
    const std::string path = cache->getContentFullPath(lessonId, url);
    if (!path.empty()) {
        // Stops players that do not free themselves too; simplePlayFile alone would leave those
        // running.
        AudioPlayer::releaseAll();
        AudioPlayer* player = AudioPlayer::simplePlayFile(path, nullptr);
        player->onFailed = [lessonId, url, onFailed] {
            // Removal comes before the callback, so a retry made inside onFailed finds no stored
            // copy and fetches again.
            LessonDownloader::getInstance()->removeContent(lessonId, url);
            fail("cannot be played; its stored copy is removed", url, onFailed);
        };
        onDone();
        return;
    }
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = url;
    request->callback = [lessonId, url, onDone, onFailed](const engine::HttpResponse& response) {
        // Only a 200 counts: a 206 would otherwise be stored as if its part were the whole sound.
        if (!response.succeed || response.responseCode != 200) {
            fail("could not be fetched", url, onFailed);
            return;
        }
        if (isHtmlContentType(response.contentType.c_str())) {
            // An error page of the server or a proxy, never the sound.
            fail("answered with an HTML page; not stored", url, onFailed);
            return;
        }
        auto* downloader = LessonDownloader::getInstance();
        downloader->saveContent(lessonId, url,
                                std::vector<uint8_t>(response.data.begin(), response.data.end()));
        if (downloader->getContentFullPath(lessonId, url).empty()) {
            fail("cannot be stored", url, onFailed);
            return;  // asking again would fetch it again, forever
        }
        playSound(lessonId, url, onDone, onFailed);
    };
    engine::HttpClient::getInstance().sendImmediate(request);
}
