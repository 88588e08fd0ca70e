#pragma once

class DownloadQueueControl;

// The connection state as the host reports it. The host's connection callbacks
// (`host::HostCallbacks::connectEvent`, `connectEventInner`, `disconnectEvent`) are forwarded
// here by the shell; each event is logged with its name. State lives in memory only and starts
// disconnected. Main thread.
class ConnectionStatusHelper {
public:
    // A network became available: remember whether it is Wi-Fi, then probe the server.
    static void connectEvent(bool wifi);
    // Asks the host to probe base URL + "/api/server.php"; success comes as connectEventInner.
    static void checkConnection();
    // The probe succeeded: connected; the download queue resumes.
    static void connectEventInner();
    // The network is lost: disconnected, not Wi-Fi; the download queue stops.
    static void disconnectEvent();
    // Whether the server was found reachable since the last disconnect. When not and `probe`
    // is set, a probe starts (its answer comes later, so this call still says false).
    static bool isInternetConnected(bool probe);
    static bool isWiFi();
    static void setDisconnectState();

    // Not owned; nullptr when there is no download queue.
    static void setDownloadQueue(DownloadQueueControl* queue);

private:
    static bool isConnect;
    static bool isWifi;
    static DownloadQueueControl* downloadQueue;
};
