#pragma once

#include "api/DownloadQueueControl.h"

// The connection monitor's handle on the background download queue (HttpRequestProgress):
// a regained connection resumes every unfinished download, a lost one stops the transfer.
// Main thread.
class DownloadQueueController final : public DownloadQueueControl {
public:
    void resumeDownloads() override;
    void stopAllDownloads() override;
};
