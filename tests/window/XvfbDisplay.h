#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

// An X server of the test's own: Xvfb on a free display number that it picks itself
// (-displayfd), waited for with a bound, stopped on destruction. Nothing else shares it, so
// the only windows on it are the ones the test opens.
class XvfbDisplay {
public:
    explicit XvfbDisplay(int width = 1280, int height = 1024);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // True once the server accepts connections; otherwise `error()` says why.
    bool ok() const { return !name_.empty(); }
    const std::string& error() const { return error_; }
    // The value for DISPLAY (":N").
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace testing_support
