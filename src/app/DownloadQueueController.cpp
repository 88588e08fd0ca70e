/*
 * Turns both queue commands into calls on HttpRequestProgress and holds no state itself.
 */
#include "app/DownloadQueueController.h"

#include "media/HttpRequestProgress.h"

void DownloadQueueController::resumeDownloads() {
    HttpRequestProgress::getInstance()->resumeDownload();
}

void DownloadQueueController::stopAllDownloads() {
    HttpRequestProgress::stopAllDownloads();
}
