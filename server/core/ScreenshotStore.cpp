#include "server/core/ScreenshotStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "server/core/Crypto.h"

namespace server {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPartialPrefix = ".";
constexpr const char* kPartialSuffix = ".part";

std::string extensionFor(const std::string& contentType) {
    if (contentType == "image/png") {
        return ".png";
    }
    if (contentType == "image/jpeg") {
        return ".jpg";
    }
    return ".bin";
}

}  // namespace

ScreenshotStore::Upload::Upload(ScreenshotStore& store, std::string name, int fd,
                                uint64_t mostBytes)
    : store_(store), name_(std::move(name)), fd_(fd), mostBytes_(mostBytes) {}

ScreenshotStore::Upload::~Upload() {
    if (fd_ >= 0) {
        close(fd_);
    }
    // keep() can fail after closing the descriptor, so this flag, not fd_, decides whether the
    // partial file goes and its bytes return to the count.
    if (!kept_) {
        std::error_code ec;
        fs::remove(fs::path(store_.folder_) / (kPartialPrefix + name_ + kPartialSuffix), ec);
        store_.usedBytes_ -= size_;
    }
}

bool ScreenshotStore::Upload::write(const char* data, size_t size) {
    if (fd_ < 0) {
        return false;
    }
    // Reserve first: uploads running side by side share the cap.
    const uint64_t most = std::max(mostBytes_, size_ + size);
    if (!store_.reserve(size) && (most > store_.capBytes_ || !store_.makeRoom(size))) {
        return false;
    }
    size_ += size;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> ScreenshotStore::Upload::keep() {
    if (fd_ < 0 || kept_) {
        return std::nullopt;
    }
    const bool synced = fdatasync(fd_) == 0;
    close(fd_);
    fd_ = -1;
    const fs::path folder(store_.folder_);
    std::error_code ec;
    if (!synced) {
        return std::nullopt;
    }
    // The data is synced before this, and a rename within one folder is atomic, so the final name
    // never shows a half-written file.
    fs::rename(folder / (kPartialPrefix + name_ + kPartialSuffix), folder / name_, ec);
    if (ec) {
        return std::nullopt;
    }
    kept_ = true;
    return name_;
}

bool ScreenshotStore::open(const std::string& folder, uint64_t capBytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        error = "cannot create the screenshot folder " + folder;
        return false;
    }
    folder_ = folder;
    capBytes_ = capBytes;
    uint64_t used = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPartialPrefix, 0) == 0) {
            fs::remove(entry.path(), ec);
        } else if (entry.is_regular_file(ec)) {
            used += entry.file_size(ec);
        }
    }
    usedBytes_ = used;
    return true;
}

std::unique_ptr<ScreenshotStore::Upload> ScreenshotStore::begin(const std::string& contentType,
                                                                uint64_t mostBytes) {
    const std::string id = randomHex(16);
    if (id.empty()) {
        return nullptr;
    }
    const std::string name = id + extensionFor(contentType);
    const std::string path =
        (fs::path(folder_) / (kPartialPrefix + name + kPartialSuffix)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<Upload>(*this, name, fd, mostBytes);
}

bool ScreenshotStore::makeRoom(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(dropMutex_);
    std::vector<std::pair<fs::file_time_type, fs::path>> kept;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPartialPrefix, 0) != 0 && entry.is_regular_file(ec)) {
            kept.emplace_back(entry.last_write_time(ec), entry.path());
        }
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [time, path] : kept) {
        if (reserve(bytes)) {
            return true;
        }
        const uint64_t size = fs::file_size(path, ec);
        if (!ec && fs::remove(path, ec)) {
            usedBytes_ -= size;
            if (onDropped) {
                onDropped(path.filename().string());
            }
        }
    }
    return reserve(bytes);
}

bool ScreenshotStore::reserve(uint64_t bytes) {
    if (usedBytes_.fetch_add(bytes) + bytes <= capBytes_) {
        return true;
    }
    usedBytes_ -= bytes;
    return false;
}

void ScreenshotStore::remove(const std::string& name) {
    const fs::path path = fs::path(folder_) / name;
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    // The count drops only if this call removed the file, so removing the same name twice does not
    // subtract its size twice.
    if (!ec && fs::remove(path, ec)) {
        usedBytes_ -= size;
    }
}

}  // namespace server
