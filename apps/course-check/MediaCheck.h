#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CourseWalk.h"
#include "Fetcher.h"
#include "Finding.h"
#include "WalkProgress.h"

// Fetches every medium the documents name and checks it for its use: it must answer 200, be
// served as a picture, a video or a sound as its place needs, and decode — pictures through
// the engine's image decoder, videos and sounds through the engine's playback layer, which
// must open them and report a duration (a video also its first picture). Each URL is fetched
// and checked once per use; a fault is reported at every place that names it. Media are
// fetched into `scratchDir` (the checker's own) and removed when checked. Main thread; the
// playback clock must be the engine's (silent sinks).
class MediaCheck {
public:
    MediaCheck(const Fetcher& fetcher, std::string scratchDir, WalkProgress& progress);

    void run(const std::vector<MediumReference>& media, std::vector<Finding>& findings);

private:
    struct Fault {
        FindingKind kind;
        std::string detail;
    };

    // The fault of one medium for one use, if any.
    std::optional<Fault> check(const std::string& url, MediumUse use);
    std::optional<Fault> checkPicture(const std::string& url);
    std::optional<Fault> checkPlayable(const std::string& url, MediumUse use);

    const Fetcher& fetcher_;
    std::string scratchDir_;
    WalkProgress& progress_;
    size_t fetched_ = 0;
};
