#include "WalkProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kShownWidth = 70;

}  // namespace

WalkProgress::WalkProgress() : terminal_(isatty(STDERR_FILENO) == 1) {}

WalkProgress::~WalkProgress() {
    finish();
}

void WalkProgress::addLessons(size_t total) {
    lessons_ += total;
}

void WalkProgress::show(const std::string& what, bool lessonDone) {
    if (lessonDone) {
        ++done_;
    }
    if (!terminal_) {
        return;
    }
    size_t cut = std::min(what.size(), kShownWidth);
    // Not inside a letter of several bytes.
    while (cut < what.size() && (static_cast<unsigned char>(what[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    const std::string shown = what.substr(0, cut);
    // Carriage return and "erase to the end of the line": the line is rewritten in place.
    std::fprintf(stderr, "\r\033[K[%zu/%zu lessons] %s", done_, lessons_, shown.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void WalkProgress::finish() {
    if (terminal_ && shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }
}
