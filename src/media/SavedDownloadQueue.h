#pragma once

#include <string>
#include <utility>
#include <vector>

// The saved queue file of unfinished downloads: one JSON array of {"url":…,"file":…} objects,
// in queue order, without spaces or line breaks. Strings are JSON-escaped, which leaves plain
// URLs and paths exactly as they are.
namespace SavedDownloadQueue {

using Pair = std::pair<std::string, std::string>;  // (url, file)

std::string serialize(const std::vector<Pair>& pairs);
// Every element with string "url" and "file"; a text that is not a JSON array gives nothing.
std::vector<Pair> parse(const std::string& text);

}  // namespace SavedDownloadQueue
