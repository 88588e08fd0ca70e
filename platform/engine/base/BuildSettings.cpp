/*
 * Keeps the build's settings as a map of text values filled from files, text, direct calls and the
 * environment. Later writes replace earlier ones, so the order of calls decides which source wins:
 * applyEnvironment belongs after loading, and a load after it would replace its values again.
 * Numbers are parsed on each read.
 */
#include "engine/base/BuildSettings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::string trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters: isspace is undefined for negative char values, which bytes of UTF-8 text
    // can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// "server.url" becomes ZINTRA_SERVER_URL. Keys that differ only in case or punctuation share one
// variable.
std::string environmentName(const std::string& key) {
    std::string name = "ZINTRA_";
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

}  // namespace

BuildSettings& BuildSettings::getInstance() {
    static BuildSettings instance;
    return instance;
}

bool BuildSettings::loadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return loadText(text.str());
}

bool BuildSettings::loadText(const std::string& text) {
    std::map<std::string, std::string> parsed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#') {
            continue;
        }
        const auto eq = content.find('=');
        if (eq == std::string::npos || trim(content.substr(0, eq)).empty()) {
            return false;
        }
        // Splits at the first '=', so "url = a?b=c" keeps "a?b=c" as its value. An empty value is
        // accepted, and a repeated key takes its last line.
        parsed[trim(content.substr(0, eq))] = trim(content.substr(eq + 1));
    }
    // Reached only when every line was valid; collecting in `parsed` first is what leaves values_
    // untouched on failure.
    for (auto& [key, value] : parsed) {
        values_[key] = value;
    }
    return true;
}

void BuildSettings::set(const std::string& key, const std::string& value) {
    values_[key] = value;
}

std::string BuildSettings::get(const std::string& key, const std::string& defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

int BuildSettings::getInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return defaultValue;
    }
    char* end = nullptr;
    const long value = std::strtol(it->second.c_str(), &end, 10);
    // The whole value must be a number: "80" gives 80, while "80x" and an empty value give the
    // default.
    return (end == it->second.c_str() || *end != '\0') ? defaultValue : static_cast<int>(value);
}

bool BuildSettings::has(const std::string& key) const {
    return values_.count(key) != 0;
}

void BuildSettings::applyEnvironment() {
    for (auto& [key, value] : values_) {
        // Looks up only keys already in the map, so a variable can't add a new setting. A variable
        // set to empty text still replaces the value.
        if (const char* env = std::getenv(environmentName(key).c_str())) {
            value = env;
        }
    }
}

void BuildSettings::clear() {
    values_.clear();
}

}  // namespace engine
