#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

// Reading back what the app wrote in an earlier run (saved queues, cached documents). Such a
// file may have been cut short, filled with garbage or grown without bound by another program;
// reading it costs at most a given number of bytes and a bounded stack, and a file that cannot
// be used is set aside once (renamed beside itself), so that the next start is not hit again
// and the file stays there to be looked at. Any thread; the caller owns the file.
namespace engine {

// JSON nested deeper than this does not parse: the app's documents are a few levels deep, and
// rapidjson's writer and every walk over a document recurse once per level.
constexpr int kMaxJsonDepth = 256;

// Appended to the name of a file that was set aside.
constexpr const char* kSetAsideSuffix = ".unreadable";

// Parses `length` bytes of `text` into `document`; false when it is not JSON or nests deeper
// than `maxDepth`. Used for every document the app parses, read back or received.
bool parseBoundedJson(const char* text, size_t length, rapidjson::Document& document,
                      int maxDepth = kMaxJsonDepth);
inline bool parseBoundedJson(const std::string& text, rapidjson::Document& document) {
    return parseBoundedJson(text.data(), text.size(), document);
}

enum class ReadBack {
    Missing,  // no file, an empty one, or one that cannot be opened: nothing to read
    Read,     // `text` holds the file (or `document` its JSON)
    SetAside  // the file could not be used and was renamed to <path>.unreadable
};

// Renames `path` to `path` + kSetAsideSuffix (replacing an earlier one) and logs
// "set aside <path>: <why>". The log line says so when even the rename fails.
void setAsideFile(const std::string& path, const std::string& why);

// The whole file into `text`; a file longer than `maxBytes` is set aside unread.
ReadBack readBackFile(const std::string& path, size_t maxBytes, std::string& text);

// The file as JSON into `document`. Its text ends at the first zero byte (a file written by
// a C string API may carry one). Larger than `maxBytes`, or not JSON: set aside.
ReadBack readBackJsonFile(const std::string& path, size_t maxBytes, rapidjson::Document& document);

}  // namespace engine
