#pragma once

#include <string>

#include "DesktopOptions.h"

// `zintra --atlas DIR`: the screen atlas of both devices. Runs this program once per device
// (`--atlas DIR --device D --atlas-child`, side by side, each with a fresh data folder and,
// without --server, a bundled server of its own on a free port), then draws DIR/atlas.png,
// the contact sheet of every entry the device folders list (AtlasRunner, AtlasContactSheet).
// Main thread.
class Atlas {
public:
    // The exit code: 0 every entry pictured on every device, 1 some missing, 2 cannot run.
    static int run(const DesktopOptions& options, const std::string& executable);

    // A course for one device's walk in `folder`: the sample course (`sampleContent`: its
    // catalog/ and media/) with its first lesson marked blocked, the one lesson-card state the
    // sample course itself never shows. Returns the folder to serve (`--content`), or
    // `sampleContent` itself when the copy cannot be made.
    static std::string prepareCourse(const std::string& sampleContent, const std::string& folder);
};
