#pragma once

#include <cstddef>
#include <string>

// The walk's progress on a terminal: one line on standard error, rewritten in place, only when
// standard error is a terminal (so logs and pipes stay clean). Main thread.
class WalkProgress {
public:
    WalkProgress();
    ~WalkProgress();
    WalkProgress(const WalkProgress&) = delete;
    WalkProgress& operator=(const WalkProgress&) = delete;

    // `total` lessons are known to be ahead (added up as course documents arrive).
    void addLessons(size_t total);
    // Now at `what` (a lesson, a medium); counts a lesson when `lessonDone`.
    void show(const std::string& what, bool lessonDone = false);
    // Clears the line.
    void finish();

private:
    bool terminal_ = false;
    bool shown_ = false;
    size_t lessons_ = 0;
    size_t done_ = 0;
};
