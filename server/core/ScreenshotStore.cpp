/*
 * Receives screenshots into hidden partial files and publishes each by a rename, while one atomic
 * byte count enforces the folder's cap. begin() creates the partial file and hands out an Upload,
 * write() reserves and stores bytes, and keep() renames the file. An Upload that ends without a
 * successful keep() deletes its file and gives its bytes back. open() must run first, since it
 * sets the folder, the cap and the starting count.
 */
#include "server/core/ScreenshotStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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

ScreenshotStore::Upload::Upload(ScreenshotStore& store, std::string name, int fd)
    : store_(store), name_(std::move(name)), fd_(fd) {}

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
    const uint64_t before = store_.usedBytes_.fetch_add(size);
    // With a cap of 100 and 90 in use, a write of 20 gives 90 + 20 = 110 and is undone. size_ is
    // still unchanged then, so the destructor does not subtract the 20 again.
    if (before + size > store_.capBytes_) {
        store_.usedBytes_ -= size;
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

std::unique_ptr<ScreenshotStore::Upload> ScreenshotStore::begin(const std::string& contentType) {
    const std::string id = randomHex(16);
    if (id.empty()) {
        return nullptr;
    }
    const std::string name = id + extensionFor(contentType);
    const std::string path =
        (fs::path(folder_) / (kPartialPrefix + name + kPartialSuffix)).string();
    // O_EXCL makes an already existing name fail here instead of being overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<Upload>(*this, name, fd);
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
