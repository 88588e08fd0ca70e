/*
 * Opens SDL_ttf fonts by name and pixel size and keeps them open for reuse. A name resolves to a
 * file that FileSystem finds, or else to an Open Sans file in the font folder; that path and the
 * rounded size form the cache key. The library owns the fonts and closes them in its destructor,
 * so callers must not close them.
 */
#include "engine/text/FontLibrary.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"

namespace engine {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isFontFile(const std::string& name) {
    return endsWith(name, ".ttf") || endsWith(name, ".otf");
}

}  // namespace

FontLibrary& FontLibrary::getInstance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() : folder_("/usr/share/fonts/truetype/open-sans/") {
    ready_ = TTF_WasInit() != 0 || TTF_Init() == 0;
    if (!ready_) {
        logf("FontLibrary: cannot start SDL_ttf: %s", TTF_GetError());
    }
}

FontLibrary::~FontLibrary() {
    for (auto& entry : fonts_) {
        TTF_CloseFont(entry.second);
    }
}

void FontLibrary::setFontFolder(const std::string& folder) {
    // "fonts" becomes "fonts/", since resolve appends file names directly; an empty folder stays
    // empty and gives relative paths.
    folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string FontLibrary::resolve(const std::string& fontName) const {
    if (isFontFile(fontName)) {
        const std::string found = FileSystem::getInstance().fullPathForFilename(fontName);
        if (!found.empty()) {
            return found;
        }
        // Both accepted extensions are four characters long. For a missing "xb.ttf" the stem "xb"
        // selects Bold; "xbi.ttf" selects Italic, as the "i" test comes first.
        const std::string stem = fontName.substr(0, fontName.size() - 4);
        if (endsWith(stem, "i")) {
            return folder_ + "OpenSans-Italic.ttf";
        }
        if (endsWith(stem, "b")) {
            return folder_ + "OpenSans-Bold.ttf";
        }
        return folder_ + "OpenSans-Regular.ttf";
    }
    if (fontName.find("Bold") != std::string::npos) {
        return folder_ + "OpenSans-Bold.ttf";
    }
    return folder_ + "OpenSans-Regular.ttf";
}

TTF_Font* FontLibrary::font(const std::string& fontName, float pixelSize) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!ready_) {
        return nullptr;
    }
    // 15.5 rounds to 16, and 0.3 rounds to 0 and is raised to 1.
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    const std::string path = resolve(fontName);
    // Keyed by the resolved path, so names that fall back to the same file share one font, and a
    // changed folder leads to new entries.
    const auto key = std::make_pair(path, size);
    if (auto found = fonts_.find(key); found != fonts_.end()) {
        return found->second;
    }
    TTF_Font* opened = TTF_OpenFont(path.c_str(), size);
    if (!opened) {
        logf("FontLibrary: cannot open %s: %s", path.c_str(), TTF_GetError());
        // Failures are not cached, so the next call tries to open the file again.
        return nullptr;
    }
    fonts_[key] = opened;
    return opened;
}

}  // namespace engine
