#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The saved queue file of unfinished downloads: one JSON array of {"url":…,"file":…} objects,
// in queue order, without spaces or line breaks. Strings are JSON-escaped, which leaves plain
// URLs and paths exactly as they are.
namespace SavedDownloadQueue {

using Pair = std::pair<std::string, std::string>;  // (url, file)

std::string serialize(const std::vector<Pair>& pairs);
// A saved queue holds a few hundred entries at most; a file far beyond that is not ours.
constexpr size_t kMaxFileBytes = 8 << 20;

// Every element with string "url" and "file"; a text that is not a JSON array (or nests too
// deep) gives nothing.
std::vector<Pair> parse(const std::string& text);
// The queue saved at `path`. A file that is not a JSON array, nests too deep or is larger than
// kMaxFileBytes is set aside (engine/storage/ReadBack.h) and gives nothing.
std::vector<Pair> load(const std::string& path);

}  // namespace SavedDownloadQueue
