#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Writes small files durably (engine::FileSystem::writeStringToFile: a synced temporary file
// renamed over the target, its folder synced) on a thread of its own, so that the caller never
// waits for the disk. Of the contents given for one path while its write waits, only the newest
// is written: the file goes from one given state to a later one, never back, and each state on
// disk is whole. Any thread.
class BackgroundFileWriter {
public:
    BackgroundFileWriter() = default;
    // Writes what still waits, then ends the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    void write(const std::string& path, std::string content);
    // Returns once everything given before the call has been written (or has failed to be).
    void flush();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> waiting_;  // by path
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started by the first write
};
