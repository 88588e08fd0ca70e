// `zintra`: the desktop build of the app (see `zintra --help`).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "DesktopApp.h"
#include "DesktopOptions.h"
#include "engine/base/MemoryPolicy.h"

// Exit code 2 means the options were not understood, with the reason and usage on stderr; asking
// for help is a success, so the same usage goes to stdout with 0.
int main(int argc, char** argv) {
    engine::applyMemoryPolicy();
    std::string error;
    auto options = DesktopOptions::parse(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "zintra: %s\n%s", error.c_str(), DesktopOptions::usage());
        return 2;
    }
    if (options->help) {
        std::fputs(DesktopOptions::usage(), stdout);
        return 0;
    }
    char self[PATH_MAX] = {};
    // readlink adds no terminating zero, so the string is built from the returned length; on
    // failure (-1) argv[0] stands in.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string executable =
        length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv[0]);
    DesktopApp app(std::move(*options), executable);
    return app.run();
}
