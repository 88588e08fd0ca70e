#pragma once

#include <map>
#include <string>

namespace engine {

// Settings of the build: server addresses, shared secrets and other values fixed per build,
// read from the configuration file shipped with the app ("zintra.conf") and overridable on
// the command line or by environment variables. Values are never written to the log.
//
// File format: one "key = value" a line; "#" starts a comment line; blank lines are skipped;
// spaces around key and value are trimmed. Main thread, except `get…` (any thread once
// start-up is over).
class BuildSettings {
public:
    static BuildSettings& getInstance();

    // Reads a file; its keys replace earlier values. False (and nothing changed) when the file
    // cannot be read.
    bool loadFile(const std::string& path);
    // Parses text in the file format; returns false and changes nothing when a line is not
    // "key = value".
    bool loadText(const std::string& text);

    void set(const std::string& key, const std::string& value);
    std::string get(const std::string& key, const std::string& defaultValue = "") const;
    int getInt(const std::string& key, int defaultValue) const;
    bool has(const std::string& key) const;
    // Every environment variable ZINTRA_<KEY> (key upper-cased) overrides <key>.
    void applyEnvironment();
    void clear();

private:
    std::map<std::string, std::string> values_;
};

}  // namespace engine
