/*
 * Tracks reachability in two steps: a network event records the Wi-Fi flag and asks the host for a
 * probe, and only the later success callback sets the connected flag and resumes downloads. Losing
 * the network clears both flags and stops the queue.
 */
#include "api/ConnectionStatusHelper.h"

#include "api/BaseUrlHelper.h"
#include "api/DownloadQueueControl.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "host/HostBridge.h"

bool ConnectionStatusHelper::isConnect = false;
bool ConnectionStatusHelper::isWifi = false;
DownloadQueueControl* ConnectionStatusHelper::downloadQueue = nullptr;

void ConnectionStatusHelper::connectEvent(bool wifi) {
    ENGINE_ASSERT_MAIN_THREAD();
    engine::log(wifi ? "connectEvent wifi" : "connectEvent");
    // isConnect is left alone here, so a change of network while connected still reads as
    // connected during the new probe.
    isWifi = wifi;
    checkConnection();
}

void ConnectionStatusHelper::checkConnection() {
    ENGINE_ASSERT_MAIN_THREAD();
    host::getHost().checkConnection(BaseUrlHelper::getBaseUrl() + "/api/server.php");
}

void ConnectionStatusHelper::connectEventInner() {
    ENGINE_ASSERT_MAIN_THREAD();
    engine::log("connectEventInner");
    isConnect = true;
    if (downloadQueue != nullptr) {
        downloadQueue->resumeDownloads();
    }
}

void ConnectionStatusHelper::disconnectEvent() {
    ENGINE_ASSERT_MAIN_THREAD();
    engine::log("disconnectEvent");
    // The flags are cleared first, so a queue that asks isInternetConnected while stopping gets
    // false.
    setDisconnectState();
    if (downloadQueue != nullptr) {
        downloadQueue->stopAllDownloads();
    }
}

bool ConnectionStatusHelper::isInternetConnected(bool probe) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!isConnect && probe) {
        checkConnection();
    }
    return isConnect;
}

bool ConnectionStatusHelper::isWiFi() {
    return isWifi;
}

void ConnectionStatusHelper::setDisconnectState() {
    isConnect = false;
    isWifi = false;
}

void ConnectionStatusHelper::setDownloadQueue(DownloadQueueControl* queue) {
    downloadQueue = queue;
}
