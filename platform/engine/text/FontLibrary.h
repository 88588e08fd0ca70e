#pragma once

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Where fonts come from: a system font name ("SegoeUI", "SegoeUI-Bold") or a font file of the
// app's resources ("fonts/font1.ttf") becomes a TrueType file of the Open Sans family, opened
// once per size. Main thread.
//
// Mapping: "SegoeUI" and any other system name -> Open Sans Regular; names containing "Bold"
// -> Open Sans Bold; a font file is taken from the resources when present, else by its name:
// "...i.ttf" italic, "...b.ttf" bold, anything else regular.
class FontLibrary {
public:
    static FontLibrary& getInstance();
    ~FontLibrary();

    // The folder of the Open Sans files (ends with "/"); the Debian package's by default.
    void setFontFolder(const std::string& folder);
    // Full path of the TrueType file for a font name or file.
    std::string resolve(const std::string& fontName) const;
    // The opened font at `pixelSize` (rounded, at least 1); null with a log line when the file
    // cannot be opened.
    TTF_Font* font(const std::string& fontName, float pixelSize);

private:
    FontLibrary();

    std::string folder_;
    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

}  // namespace engine
