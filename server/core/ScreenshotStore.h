#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace server {

// Feedback screenshots as files in one folder (the database keeps only their names), at most
// `capBytes` in all, so that uploads can fill neither the database nor the disk: at the cap the
// oldest kept screenshots are dropped for a new one (`onDropped` tells whose). A screenshot is
// written as it arrives, under a temporary name, and appears under its own name only once whole.
// Any thread.
class ScreenshotStore {
public:
    // One screenshot being received. Dropped (its file removed) unless kept.
    class Upload {
    public:
        Upload(ScreenshotStore& store, std::string name, int fd, uint64_t mostBytes);
        ~Upload();
        Upload(const Upload&) = delete;
        Upload& operator=(const Upload&) = delete;

        // False when the folder's cap or the disk is reached: the screenshot cannot be kept.
        bool write(const char* data, size_t size);
        uint64_t size() const { return size_; }
        // Makes the file durable under its name; that name, or nullopt on failure.
        std::optional<std::string> keep();

    private:
        ScreenshotStore& store_;
        std::string name_;
        int fd_;
        uint64_t size_ = 0;
        uint64_t mostBytes_;
        bool kept_ = false;
    };

    // Creates the folder when missing and counts what it holds; removes temporary files an
    // interrupted run left. False with `error` set when the folder cannot be used.
    bool open(const std::string& folder, uint64_t capBytes, std::string& error);
    // `contentType` picks the file's extension; `mostBytes` (0: not known) bounds the upload:
    // older screenshots are dropped only for one that can fit. Nullptr when no file can be
    // created.
    std::unique_ptr<Upload> begin(const std::string& contentType, uint64_t mostBytes);
    // Removes a kept screenshot (its feedback could not be stored).
    void remove(const std::string& name);
    // Called with the name of each kept screenshot dropped to make room; set before use.
    std::function<void(const std::string&)> onDropped;

    const std::string& folder() const { return folder_; }

private:
    // Counts `bytes` more as used when they fit under the cap.
    bool reserve(uint64_t bytes);
    // Drops the oldest kept screenshots until `bytes` more fit (and counts them); false when
    // they cannot.
    bool makeRoom(uint64_t bytes);

    std::string folder_;
    std::mutex dropMutex_;
    uint64_t capBytes_ = 0;
    std::atomic<uint64_t> usedBytes_{0};
};

}  // namespace server
