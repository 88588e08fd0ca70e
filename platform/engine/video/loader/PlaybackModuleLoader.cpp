// The app's playback layer: the module `libzintra_playback.so` next to the program, loaded at
// the first open of a sound or video, so that GStreamer's libraries are not mapped before.
// Linked into the app as an object file, these definitions take the place of the linked-in
// layer's (`engine/video/gst/LinkedPlaybackModule.cpp`).
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/video/PlaybackModule.h"

namespace engine::internal {

namespace {

std::atomic<PlaybackModule*> loaded{nullptr};

// The folder of the running program, with its final slash; empty when it cannot be read.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

PlaybackModule* load() {
    const std::string folder = programFolder();
    if (folder.empty()) {
        log("playback: cannot find the program's folder");
        return nullptr;
    }
    const std::string file = folder + "libzintra_playback.so";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept until the process ends
    if (handle == nullptr) {
        logf("playback: cannot load %s: %s", file.c_str(), dlerror());
        return nullptr;
    }
    using EntryPoint = PlaybackModule* (*)();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "zintraPlaybackModule"));
    if (entry == nullptr) {
        logf("playback: %s has no entry point", file.c_str());
        return nullptr;
    }
    return entry();
}

}  // namespace

PlaybackModule* playbackModule() {
    ENGINE_ASSERT_MAIN_THREAD();
    static PlaybackModule* const module = [] {
        PlaybackModule* found = load();
        loaded = found;
        return found;
    }();
    return module;
}

PlaybackModule* loadedPlaybackModule() {
    return loaded;
}

}  // namespace engine::internal
