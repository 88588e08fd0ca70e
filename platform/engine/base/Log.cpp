/*
 * Writes log lines to stderr, unless that is switched off, and copies them to every LogCapture
 * alive at the time. One registry mutex is held for the whole of log, so lines from several
 * threads come out in one order and a capture can't vanish while it is being written to. Locks are
 * taken registry first, then capture; the reverse order could deadlock.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

// Owned by its LogCapture; the registry holds only a plain pointer to it.
struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {

// Created on first use, so logging also works from constructors of other files' static objects.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<LogCapture::State*>& captures() {
    static std::vector<LogCapture::State*> list;
    return list;
}

std::atomic<bool> toStderr{true};

}  // namespace

void log(const std::string& line) {
    std::lock_guard<std::mutex> lock(registryMutex());
    if (toStderr.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    for (auto* state : captures()) {
        std::lock_guard<std::mutex> stateLock(state->mutex);
        state->lines.push_back(line);
    }
}

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        // The extra byte is the terminator, which lands on the string's own. A format error or
        // empty result skips this and logs an empty line.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    log(text);
}

std::string redactUrl(const std::string& url) {
    const auto scheme = url.find("://");
    const size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto authorityEnd = url.find_first_of("/?#", authorityStart);
    const auto at = url.rfind('@', authorityEnd == std::string::npos ? url.size() : authorityEnd);
    if (at == std::string::npos || at < authorityStart) {
        return url;
    }
    return url.substr(0, authorityStart) + url.substr(at + 1);
}

LogCapture::LogCapture() : state_(new State) {
    std::lock_guard<std::mutex> lock(registryMutex());
    captures().push_back(state_);
}

LogCapture::~LogCapture() {
    {
        // Once the pointer is out of the list under this lock, no log call can still be using it,
        // and the state can be deleted.
        std::lock_guard<std::mutex> lock(registryMutex());
        auto& list = captures();
        list.erase(std::remove(list.begin(), list.end(), state_), list.end());
    }
    delete state_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(const std::string& exactLine) const {
    // Searches a copy, so logging isn't held up meanwhile.
    const auto all = lines();
    return std::find(all.begin(), all.end(), exactLine) != all.end();
}

bool LogCapture::containsFragment(const std::string& fragment) const {
    const auto all = lines();
    return std::any_of(all.begin(), all.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    });
}

void setLogToStderr(bool enabled) {
    toStderr.store(enabled, std::memory_order_relaxed);
}

}  // namespace engine
