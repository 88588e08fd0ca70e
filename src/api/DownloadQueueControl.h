#pragma once

// The background download queue as the connection monitor drives it. The download queue is
// built above this layer and registers itself at start-up with
// `ConnectionStatusHelper::setDownloadQueue`. Main thread.
class DownloadQueueControl {
public:
    virtual ~DownloadQueueControl() = default;
    // The server is reachable again: continue every unfinished download.
    virtual void resumeDownloads() = 0;
    // The network is gone: stop the running transfer, keeping its partial file.
    virtual void stopAllDownloads() = 0;
};
