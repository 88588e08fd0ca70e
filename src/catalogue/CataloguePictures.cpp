/*
 * Turns a course key into the picture of a course or theme, and falls back to the pictures of
 * "class1" when the key is unusable or its own picture is absent.
 */
#include "catalogue/CataloguePictures.h"

#include <algorithm>

#include "app/ScreenConfig.h"
#include "engine/storage/FileSystem.h"

namespace catalogue_pictures {

namespace {

constexpr const char* kFallbackCourse = "class1";

// The empty check is needed because std::all_of is true for an empty range. A key such as "../x"
// fails on "." and "/".
bool isPlainKey(const std::string& key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Key "class1" and n = 0 give "class1_preview/theme-1.png", or "class1_preview_lr/theme-1.png" on
// a low-resolution screen.
std::string themePath(const std::string& courseKey, int n) {
    const std::string suffix = ScreenConfig::isLowres() ? "_lr" : "";
    return courseKey + "_preview" + suffix + "/theme-" + std::to_string(n + 1) + ".png";
}

}  // namespace

std::string coursePreview(const std::string& courseKey) {
    const std::string own = courseKey + "_start_preview.png";
    // The key is checked first, so the file system is never asked about a path made from an
    // unusable one.
    if (isPlainKey(courseKey) &&
        !engine::FileSystem::getInstance().fullPathForFilename(own).empty()) {
        return own;
    }
    return std::string(kFallbackCourse) + "_start_preview.png";
}

engine::RefPtr<engine::Sprite> createThemePicture(const std::string& courseKey, int n) {
    if (isPlainKey(courseKey) && n >= 0) {
        if (auto own = engine::Sprite::create(themePath(courseKey, n))) {
            return own;
        }
    }
    return engine::Sprite::create(themePath(kFallbackCourse, 0));
}

}  // namespace catalogue_pictures
