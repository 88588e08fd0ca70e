#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The engine's file-system wrapper. Paths passed to the operations below are full paths;
// `fullPathForFilename` turns a resource name into one through the search paths.
// Any thread, except the search-path and writable-path setters (main thread, at start-up).
class FileSystem {
public:
    static FileSystem& getInstance();

    // Where the app may write; always ends with "/". Created if missing when set. Until it is
    // set: $XDG_DATA_HOME/zintra/ (or ~/.local/share/zintra/); "" restores that default.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    // Creates the folder and its missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;
    // Removes the folder with everything inside (links inside are removed, not followed); true
    // when it is gone afterwards, also when it never existed. A path that is not a folder is
    // left alone (false).
    bool removeDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;
    // Renames (moves) a file, replacing the destination; false when it failed.
    bool renameFile(const std::string& from, const std::string& to) const;

    // The whole file; empty when it cannot be read.
    std::string getStringFromFile(const std::string& path) const;
    std::vector<uint8_t> getDataFromFile(const std::string& path) const;

    // Writes atomically: a temporary file beside the target, synced, then a rename, so that a
    // reader or a killed process sees either the old or the new content, never a part. False
    // (target untouched) when the folder is missing or the write failed. A process killed
    // mid-write may leave its hidden ".<name>.tmp…" file beside the target.
    bool writeStringToFile(const std::string& content, const std::string& path) const;
    bool writeDataToFile(const std::vector<uint8_t>& content, const std::string& path) const;

    // Resources: a name is looked up in each search path in order, then as given; the first
    // existing file wins. Returns "" when none exists. Absolute names are returned as they are
    // when they exist.
    std::string fullPathForFilename(const std::string& filename) const;
    // Relative search paths are taken relative to the resource root.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;
    // The folder relative search paths hang off (the app's "resources/" folder); "" (the
    // default) means the working folder.
    void setResourceRoot(const std::string& path);
    std::string getResourceRoot() const;
};

}  // namespace engine
