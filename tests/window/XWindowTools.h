#pragma once

#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace testing_support {

// A person's view of a window on the X server named by DISPLAY, through the X tools (xdotool,
// xwd): find it, move the pointer and click in it, resize it, and read back the pixels it
// shows. Each call waits for its tool with a bound and returns false (or an empty result)
// when the tool failed.
namespace xwindow {

// The first window whose title is exactly `title`, waited for (it appears once the program has
// opened it); "" after the bound.
std::string find(const std::string& title);
// The window's size in pixels.
bool size(const std::string& window, int& width, int& height);
// Resizes the window and waits until the X server reports the new size.
bool resize(const std::string& window, int width, int height);
// A left click at (x, y), pixels from the window's top-left corner.
bool click(const std::string& window, int x, int y);
// What the window shows now, read from the X server (xwd); empty on failure.
engine::Image read(const std::string& window, const std::string& scratchFile);

// An XWD file's picture (TrueColor or DirectColor, 24 or 32 bits a pixel) as opaque RGBA; empty
// (and `error` set) when it is not one.
engine::Image decodeXwd(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace xwindow

}  // namespace testing_support
