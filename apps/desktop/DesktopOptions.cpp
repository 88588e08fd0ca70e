/*
 * Turns the command line into a DesktopOptions value and holds the help text. parse walks argv
 * once from left to right, and each option writes its own field, so a repeated option keeps its
 * last value; --set is the exception and collects its pairs in order. The first bad option ends
 * the walk with an empty result and a message in the caller's error string. Folders, file names
 * and the server URL are copied as given, without a look at whether they exist.
 */
#include "DesktopOptions.h"

#include <cstdlib>
#include <cstring>

namespace {

// Accepts a decimal count only if strtol used up the whole text: "12" gives 12, "12x" stops at the
// x and is refused. On failure `out` keeps its old value.
bool parseCount(const std::string& text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The empty text needs its own test, because strtol leaves `end` on the terminator there and
    // would pass it as 0. The range is checked while the value is still a long; a number too big
    // for long comes back as LONG_MAX and is refused here too.
    if (text.empty() || *end != '\0' || value < 0 || value > 100000000) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// A string literal, so the caller must not free it. --atlas-child is not listed, as the atlas
// passes it itself.
const char* DesktopOptions::usage() {
    return "Usage: zintra [options]\n"
           "  --device phone|tablet|WxH@DPI  screen to emulate (phone = 1080x1920 at 420 dpi,\n"
           "                                 tablet = 1536x2048 at 264 dpi)\n"
           "  --headless                     render offscreen, no window\n"
           "  --gallery                      show the widget gallery instead of the app\n"
           "  --atlas DIR                    write the screen atlas into DIR: a picture of every\n"
           "                                 screen, popup, training card and lesson-card state\n"
           "                                 for the phone and the tablet (DIR/phone/, "
           "DIR/tablet/;\n"
           "                                 only one with --device) and DIR/atlas.png, a contact\n"
           "                                 sheet of them all; headless, from a fresh data "
           "folder\n"
           "  --frame-costs                  with --atlas: also time each picture's frame drawn\n"
           "                                 in full against one full-screen copy (CPU time),\n"
           "                                 into DIR/<device>/frame-costs.tsv\n"
           "  --frames N                     run N frames, then exit\n"
           "  --screenshot FILE              save the last frame as PNG (device pixels)\n"
           "  --script FILE                  play the steps of FILE, then exit\n"
           "  --data-dir DIR                 the writable folder\n"
           "  --server URL                   the content server (default: the bundled one)\n"
           "  --resources DIR                the resource folder (default: next to the build)\n"
           "  --shots DIR                    where the built-in tour writes its screenshots\n"
           "  --set KEY=VALUE                override a build setting (zintra.conf)\n"
           "  --help                         this text\n"
           "Script steps, one a line: tap \"text\" | tap X Y | swipe X1 Y1 X2 Y2 |\n"
           "  type \"text\" | back | alert N | wait SECONDS | wait \"text\" | expect \"text\" |\n"
           "  message \"text\" | screenshot FILE | stop   (# starts a comment)\n"
           "  alert N: the next alert is answered with caption N (1 to 3); wait \"text\" and\n"
           "  message \"text\": frames run until the text shows on screen or in a message box\n"
           "  wait offline | wait online: frames run until the app finds its server gone or back\n"
           "  clock +DAYS: the device's calendar moves DAYS later (reviews fall due; timers and\n"
           "  frames keep the engine clock)\n"
           "  stop: the process stops itself (SIGSTOP) showing its frame, until SIGCONT\n"
           "Without a display, and without --frames or --script, zintra plays its built-in\n"
           "tour headless and writes a screenshot per step.\n";
}

std::optional<DesktopOptions> DesktopOptions::parse(int argc, const char* const* argv,
                                                    std::string& error) {
    DesktopOptions options;
    options.device.dpi = 420;  // the phone the app is designed for
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value, whatever it begins with, and moves `i`
        // past it so that the loop does not read it as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // The loop goes on, so a bad option after --help still fails the parse.
            options.help = true;
        } else if (arg == "--gallery") {
            options.gallery = true;
        } else if (arg == "--atlas") {
            if (!value(options.atlas)) {
                return std::nullopt;
            }
        } else if (arg == "--atlas-child") {
            options.atlasChild = true;
        } else if (arg == "--frame-costs") {
            options.frameCosts = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--device") {
            if (!value(text)) {
                return std::nullopt;
            }
            auto device = engine::DeviceProfile::parse(text);
            if (!device) {
                error = "bad --device " + text + " (phone, tablet or WxH@DPI)";
                return std::nullopt;
            }
            options.device = *device;
            // The raw text is kept beside the profile, since an empty deviceName is how others
            // tell that no --device was given.
            options.deviceName = text;
            // Gives a named phone the same density as the default set at the top; a WxH@DPI device
            // keeps the density it names.
            if (text == "phone") {
                options.device.dpi = 420;
            }
        } else if (arg == "--frames") {
            int frames = 0;
            if (!value(text) || !parseCount(text, frames)) {
                // Two failures meet here. If the value was absent, `error` already says so and is
                // kept; otherwise the count was bad and the message is made now. This relies on
                // `error` being empty when parse is called.
                error = error.empty() ? "bad --frames " + text : error;
                return std::nullopt;
            }
            options.frames = frames;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot)) {
                return std::nullopt;
            }
        } else if (arg == "--script") {
            if (!value(options.script)) {
                return std::nullopt;
            }
        } else if (arg == "--data-dir") {
            if (!value(options.dataDir)) {
                return std::nullopt;
            }
        } else if (arg == "--server") {
            if (!value(options.server)) {
                return std::nullopt;
            }
        } else if (arg == "--resources") {
            if (!value(options.resources)) {
                return std::nullopt;
            }
        } else if (arg == "--shots") {
            if (!value(options.shotsDir)) {
                return std::nullopt;
            }
        } else if (arg == "--set") {
            if (!value(text)) {
                return std::nullopt;
            }
            const size_t equals = text.find('=');
            // The first '=' splits the pair: "A=b=c" gives key "A" and value "b=c", and "A=" gives
            // an empty value. "=b" has no key and is refused.
            if (equals == std::string::npos || equals == 0) {
                // Without an '=' find returns npos, and substr then yields the whole text.
                error = "bad --set " + text.substr(0, text.find('=')) + " (KEY=VALUE)";
                return std::nullopt;
            }
            options.settings.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return options;
}
