#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/DeviceProfile.h"

// What `zintra` was asked to do, from its command line.
struct DesktopOptions {
    engine::DeviceProfile device = engine::DeviceProfile::phone();
    bool headless = false;
    std::optional<int> frames;  // run this many frames, then exit
    std::string screenshot;     // the last frame, in device pixels
    std::string script;         // steps to play
    std::string dataDir;        // the writable path
    std::string server;         // the content server's base URL
    std::string resources;      // the resource root
    std::string shotsDir;       // where the built-in tour writes its screenshots
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value
    bool gallery = false;     // the widget gallery instead of the app
    std::string atlas;        // the screen atlas goes into this folder
    std::string deviceName;   // --device as given (empty: not given)
    bool atlasChild = false;  // one device's part of the atlas, run by the atlas itself
    bool frameCosts = false;  // the atlas also times each picture's frame (FrameCostMeter)
    bool help = false;

    // Parses argv; on a bad option returns nothing and sets `error`.
    static std::optional<DesktopOptions> parse(int argc, const char* const* argv,
                                               std::string& error);
    static const char* usage();
};
