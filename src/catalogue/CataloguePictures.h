#pragma once

#include <string>

#include "engine/render/Sprite.h"

// The pictures the catalogue finds by course key, with their fallbacks to the first course's
// pictures. Only keys of letters, digits, "_" and "-" name a picture of their own, so that a
// key from the server never reaches outside the app's pictures. Main thread.
namespace catalogue_pictures {

// key + "_start_preview.png" when the resources hold it, else "class1_start_preview.png".
std::string coursePreview(const std::string& courseKey);
// The picture of theme `n` (the server's 0-based number): key + "_preview" + suffix +
// "/theme-" + (n + 1) + ".png", the suffix "_lr" on low-resolution screens; when that cannot
// be loaded, the first theme picture of "class1". Null when neither loads.
engine::RefPtr<engine::Sprite> createThemePicture(const std::string& courseKey, int n);

}  // namespace catalogue_pictures
