/*
 * Passes the API client's calls straight on to the scene manager, the host and the lesson
 * downloader; it keeps no state, and the two methods with a result return it unchanged.
 */
#include "app/ShellApiDelegate.h"

#include "app/SceneManager.h"
#include "host/HostBridge.h"
#include "media/LessonDownloader.h"

bool ShellApiDelegate::showMinVersionPopup(const std::string& minVersion) {
    return SceneManager::showMinVersionPopup(minVersion);
}

void ShellApiDelegate::showIntroAfterSignOut() {
    SceneManager::replaceScene(SceneType::MainIntroView);
}

void ShellApiDelegate::identifyCustomer(const std::string& userId) {
    host::getHost().identifyExponeaCustomer(userId, "teacher");
}

std::string ShellApiDelegate::storedLessonDocument(int lessonId) {
    return LessonDownloader::getInstance()->getLessonDocument(lessonId);
}
