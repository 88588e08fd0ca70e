/*
 * Wraps POSIX calls and std::filesystem behind one object that has no data members of its own. The
 * writable path, resource root and search paths live in a single Paths instance guarded by its
 * mutex. Reads and writes go through two shared helpers, one that loads a whole file and one that
 * replaces a file by renaming a temporary one over it. Resource names are resolved separately by
 * fullPathForFilename, whose result can then be passed to the reading methods. Failures come back
 * as false or an empty value.
 */
#include "engine/storage/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/base/Log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// The mutex guards the three members below; the code takes it for each access.
struct Paths {
    mutable std::mutex mutex;
    std::string writablePath;  // "" until set or first asked for
    std::string resourceRoot;
    std::vector<std::string> searchPaths;  // as given, each ending with "/"
};

Paths& paths() {
    static Paths instance;
    return instance;
}

// An empty path stays empty, so it keeps meaning the working folder instead of turning into the
// root "/".
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// $XDG_DATA_HOME/zintra/, else ~/.local/share/zintra/, else the temporary folder.
std::string defaultWritablePath() {
    // A relative value is ignored, so the result does not depend on the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return withTrailingSlash(xdg) + "zintra/";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return withTrailingSlash(home) + ".local/share/zintra/";
    }
    std::error_code error;
    const auto temp = fs::temp_directory_path(error);
    return withTrailingSlash(error ? std::string("/tmp") : temp.string()) + "zintra/";
}

// stat follows links, so a link to a regular file counts, while a folder or a dangling link does
// not.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// write() may take only part of the data: if it accepts 4 of 10 bytes, the loop goes on with the
// other 6. A call interrupted by a signal is repeated. Size 0 succeeds without writing.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable; a failure here does not undo a write that already
// happened, so it is ignored.
void syncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Temporary file beside the target (same file system, so the rename is atomic), written in
// full and synced before it replaces the target. On any failure the target is untouched and
// the temporary file is removed.
bool writeAtomically(const char* data, size_t size, const std::string& path) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    // Shared by all threads, so that two writers in this process do not pick the same temporary
    // name.
    static std::atomic<unsigned> counter{0};
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // For "save/a.json", process 42 and counter 0 this gives "save/.a.json.tmp42-0".
        tempPath = folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        // O_EXCL refuses a name that already exists, such as one left by a killed process. Only
        // that error leads to another attempt; a missing folder, for example, ends the loop at
        // once.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return false;
    }
    // The rename puts a new file in place of the old one, so the old permission bits are copied
    // over first.
    struct stat previous {};
    if (::stat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) {
        ::fchmod(fd, previous.st_mode & 07777);
    }
    const bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    // A statement of its own, so the descriptor is closed even when writing or syncing failed.
    const bool closed = ::close(fd) == 0;
    // The rename comes last, after the data is synced and the file closed, so incomplete content
    // does not reach the target name.
    if (!written || !closed || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

// Reads until end of file instead of relying on the reported size. An empty result can mean a
// failure or an empty file; callers cannot tell them apart.
template <typename Container>
Container readWholeFile(const std::string& path) {
    Container content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return content;
    }
    struct stat info {};
    // Opening a folder for reading succeeds, so the type has to be checked here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return content;
    }
    content.resize(static_cast<size_t>(info.st_size));
    size_t filled = 0;
    while (true) {
        // A read into a full buffer would ask for 0 bytes and look like the end of the file. For a
        // steady 100-byte file the first read fills 100, the buffer grows to 4196, the next read
        // returns 0 and the content is cut back to 100.
        if (filled == content.size()) {
            // The file may have grown since fstat; keep reading until the end.
            content.resize(content.size() + 4096);
        }
        const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // What was read so far is dropped, so a caller does not get a partial file.
        if (got < 0) {
            content.clear();
            break;
        }
        if (got == 0) {
            content.resize(filled);
            break;
        }
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    return content;
}

}  // namespace

FileSystem& FileSystem::getInstance() {
    static FileSystem instance;
    return instance;
}

std::string FileSystem::getWritablePath() const {
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    // The default is worked out and its folder created on the first call, under the lock so that
    // only one thread does it. A creation error is not reported; the path is returned either way.
    if (p.writablePath.empty()) {
        p.writablePath = defaultWritablePath();
        std::error_code error;
        fs::create_directories(p.writablePath, error);
    }
    return p.writablePath;
}

void FileSystem::setWritablePath(const std::string& path) {
    // The folder is created before the lock is taken. If that fails, the error is logged and the
    // path is still stored.
    const std::string folder = path.empty() ? defaultWritablePath() : withTrailingSlash(path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        log("FileSystem: cannot create writable path " + folder + ": " + error.message());
    }
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.writablePath = folder;
}

bool FileSystem::isFileExist(const std::string& path) const {
    return isRegularFile(path);
}

bool FileSystem::isDirectoryExist(const std::string& path) const {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileSystem::createDirectory(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    fs::create_directories(path, error);
    // Judged by the final state, so a folder that was already there counts as success.
    return isDirectoryExist(path);
}

bool FileSystem::removeDirectory(const std::string& path) const {
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    // symlink_status looks at the link itself, so a link to a folder is not taken for a folder and
    // its target is not emptied. If the status cannot be read, the type is neither of the two
    // tested and the result is false.
    const auto status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return true;
    }
    if (status.type() != fs::file_type::directory) {
        return false;  // not a folder: a file or a link is left alone
    }
    fs::remove_all(path, error);
    return !error && !fs::exists(fs::symlink_status(path, error));
}

// False when the file does not exist, unlike removeDirectory. A link to a folder is refused too,
// because isDirectoryExist follows it.
bool FileSystem::removeFile(const std::string& path) const {
    return !path.empty() && !isDirectoryExist(path) && ::unlink(path.c_str()) == 0;
}

// rename() does not work across file systems; such a move returns false.
bool FileSystem::renameFile(const std::string& from, const std::string& to) const {
    return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

std::string FileSystem::getStringFromFile(const std::string& path) const {
    return readWholeFile<std::string>(path);
}

std::vector<uint8_t> FileSystem::getDataFromFile(const std::string& path) const {
    return readWholeFile<std::vector<uint8_t>>(path);
}

bool FileSystem::writeStringToFile(const std::string& content, const std::string& path) const {
    return writeAtomically(content.data(), content.size(), path);
}

bool FileSystem::writeDataToFile(const std::vector<uint8_t>& content,
                                 const std::string& path) const {
    return writeAtomically(reinterpret_cast<const char*>(content.data()), content.size(), path);
}

// With root "/app/resources/" and search path "ui/", "a.png" is tried as
// "/app/resources/ui/a.png", then "/app/resources/a.png", then "a.png".
std::string FileSystem::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return "";
    }
    if (filename.front() == '/') {
        return isRegularFile(filename) ? filename : "";
    }
    // The candidate folders are copied under the lock, and the disk is checked after it is
    // released.
    std::vector<std::string> folders;
    {
        auto& p = paths();
        std::lock_guard<std::mutex> lock(p.mutex);
        for (const auto& searchPath : p.searchPaths) {
            // front() needs a non-empty string; both setters drop empty search paths.
            folders.push_back(searchPath.front() == '/' ? searchPath : p.resourceRoot + searchPath);
        }
        folders.push_back(p.resourceRoot);
    }
    folders.push_back("");  // the name as given, relative to the working folder
    for (const auto& folder : folders) {
        const std::string candidate = folder + filename;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return "";
}

void FileSystem::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::vector<std::string> normalized;
    for (const auto& path : searchPaths) {
        // The slash is added before comparing, so "ui" and "ui/" count as one entry, which keeps
        // its first position.
        const std::string folder = withTrailingSlash(path);
        if (!folder.empty() &&
            std::find(normalized.begin(), normalized.end(), folder) == normalized.end()) {
            normalized.push_back(folder);
        }
    }
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.searchPaths = std::move(normalized);
}

void FileSystem::addSearchPath(const std::string& path, bool front) {
    const std::string folder = withTrailingSlash(path);
    if (folder.empty()) {
        return;
    }
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto& list = p.searchPaths;
    // An entry already present is moved, not doubled: adding "b" at the front of "a/", "b/" gives
    // "b/", "a/".
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
    list.insert(front ? list.begin() : list.end(), folder);
}

std::vector<std::string> FileSystem::getSearchPaths() const {
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.searchPaths;
}

// Search paths are joined with the root at lookup time, so a new root also applies to relative
// paths set earlier.
void FileSystem::setResourceRoot(const std::string& path) {
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.resourceRoot = withTrailingSlash(path);
}

std::string FileSystem::getResourceRoot() const {
    auto& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.resourceRoot;
}

}  // namespace engine
