/*
 * Takes whole file contents from callers and writes them on one thread, in batches. A write stores
 * its content in a map under the lock; the thread swaps the map out and writes it unlocked, so
 * content arriving meanwhile goes into the next batch.
 */
#include "media/BackgroundFileWriter.h"

#include "engine/storage/FileSystem.h"

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundFileWriter::write(const std::string& path, std::string content) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_[path] = std::move(content);
        if (!thread_.joinable()) {
            thread_ = std::thread(&BackgroundFileWriter::run, this);
        }
    }
    changed_.notify_all();
}

void BackgroundFileWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty map is not enough: a swapped-out batch may still be on its way to disk.
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void BackgroundFileWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Stopping alone does not end the loop: what still waits is written first.
        if (waiting_.empty()) {
            return;
        }
        std::map<std::string, std::string> batch;
        batch.swap(waiting_);
        writing_ = true;
        lock.unlock();
        for (const auto& [path, content] : batch) {
            engine::FileSystem::getInstance().writeStringToFile(content, path);
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}
