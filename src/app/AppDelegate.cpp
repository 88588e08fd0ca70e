#include "app/AppDelegate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "api/ApiManager.h"
#include "api/ConnectionStatusHelper.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "host/HostBridge.h"
#include "media/HttpRequestProgress.h"
#include "media/LessonDownloader.h"
#include "progress/ReminderPlanner.h"
#include "progress/ReviewSyncManager.h"
#include "progress/SynchProgressManager.h"

namespace {

constexpr double kFrameInterval = 1.0 / 60;
constexpr int kHttpTimeoutSeconds = 60;

// Passed for both callbacks of updateProgress where nothing here reacts to the outcome.
void doNothing() {}

std::string withoutTrailingSlash(std::string path) {
    // The size test keeps a lone "/" as it is; "assets//" becomes "assets".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// "assets", then "login_res", then the paths that were there (without repeating these two).
void putResourceFoldersFirst() {
    auto& files = engine::FileSystem::getInstance();
    std::vector<std::string> paths = {"assets", "login_res"};
    for (const std::string& path : files.getSearchPaths()) {
        // The comparison ignores trailing slashes, so an existing "assets/" is not added behind
        // "assets"; a path that is added keeps its own spelling.
        if (std::find(paths.begin(), paths.end(), withoutTrailingSlash(path)) == paths.end()) {
            paths.push_back(path);
        }
    }
    files.setSearchPaths(paths);
}

}  // namespace

AppDelegate::AppDelegate() {
    ENGINE_ASSERT_MAIN_THREAD();
    host::getHost().setCallbacks(&hostCallbacks_);
    ConnectionStatusHelper::setDownloadQueue(&downloadQueue_);
}

AppDelegate::~AppDelegate() {
    // The callbacks object is a member and dies with this one, so the host must not keep its
    // address. A different object registered since then is left in place.
    if (host::getHost().getCallbacks() == &hostCallbacks_) {
        host::getHost().setCallbacks(nullptr);
    }
    ConnectionStatusHelper::setDownloadQueue(nullptr);
    ApiManager::getInstance()->setDelegate(nullptr);
}

bool AppDelegate::applicationDidFinishLaunching() {
    ENGINE_ASSERT_MAIN_THREAD();
    engine::Director::getInstance().setAnimationInterval(kFrameInterval);

    auto& http = engine::HttpClient::getInstance();
    http.setTimeoutForConnect(kHttpTimeoutSeconds);
    http.setTimeoutForRead(kHttpTimeoutSeconds);

    putResourceFoldersFirst();

    ScreenConfig::initScreenParameters();
    LessonDownloader::setLowResolutionScreen(ScreenConfig::isLowres());

    SceneManager::initBaseScene();

    // The first use of the API client reads the cached user and configuration.
    ApiManager* api = ApiManager::getInstance();
    api->setDelegate(&apiDelegate_);
    // The sync queue hears of every course document from now on, and sends what an earlier
    // run left in its file.
    SynchProgressManager::getInstance();
    // So does the review log's sync, which opens the log of the cached user.
    ReviewSyncManager::getInstance();
    // The daily reminder, from the stored time and the days already counted.
    ReminderPlanner::plan();
    if (api->isSignedIn()) {
        api->updateProgress(doNothing, doNothing);
    }
    SceneManager::loadFirstScene();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    ENGINE_ASSERT_MAIN_THREAD();
    // The screen is told first, while the frame loop still runs; on the way back it is told last
    // of the three, when downloads and loop are going again.
    SceneManager::applicationDidEnterBackground();
    HttpRequestProgress::stopAllDownloads();
    engine::Application::getInstance().pause();
}

void AppDelegate::applicationWillEnterForeground() {
    ENGINE_ASSERT_MAIN_THREAD();
    HttpRequestProgress::getInstance()->resumeDownload();
    engine::Application::getInstance().resume();
    SceneManager::applicationWillEnterForeground();
    ReminderPlanner::plan();  // a new day may have begun while away
    ApiManager* api = ApiManager::getInstance();
    if (api->isSignedIn()) {
        api->updateProgress(doNothing, doNothing);
    }
}
