#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// The engine's diagnostic log: single lines, never shown to the user. Any thread.
//
// Lines are written to standard error. A test can capture them with `LogCapture` and compare
// the exact text where the product fixes it.
void log(const std::string& line);

// printf-style convenience: log(format("...", ...)).
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same URL with any "user:password@" removed, for logging URLs that may carry
// credentials. "https://u:p@host/a" -> "https://host/a".
std::string redactUrl(const std::string& url);

// Collects every line logged while it lives (from any thread), in order. Lines still go to
// standard error too. Captures nest: each live capture sees every line.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& exactLine) const;
    // True when some line contains `fragment`.
    bool containsFragment(const std::string& fragment) const;

    struct State;  // internal: the lines of one capture

private:
    State* state_;
};

// Silences standard-error output of the log (capture still works); used by benchmarks.
void setLogToStderr(bool enabled);

}  // namespace engine
