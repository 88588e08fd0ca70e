/*
 * Turns property-list text into named frames over one texture and keeps them in two maps, one from
 * name to frame and one from sheet key to the names that sheet added. Both file loaders end in
 * addSpriteFramesWithData, which parses the whole sheet before it touches either map. Lookups by
 * name use the frame map alone, while removal by sheet and the loaded query go through the sheet
 * map. Dropping unused frames relies on reference counts, so a caller that wants to keep a frame
 * must hold its RefPtr.
 */
#include "engine/render/SpriteFrameCache.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"

namespace engine {

namespace {

using tinyxml2::XMLElement;

// "{a,b}" -> (a, b).
std::optional<Vec2> parsePair(const char* text) {
    float a = 0;
    float b = 0;
    // Spaces in the pattern match any run of white space, even none. The result counts numbers
    // only: "{10,20}" and "{ 10, 20 }" give 2 and pass, "{10}" gives 1 and is refused.
    if (!text || std::sscanf(text, " { %f , %f }", &a, &b) != 2) {
        return std::nullopt;
    }
    return Vec2(a, b);
}

// "{{x,y},{w,h}}" -> rectangle.
std::optional<Rect> parseRect(const char* text) {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    if (!text || std::sscanf(text, " { { %f , %f } , { %f , %f } }", &x, &y, &w, &h) != 4) {
        return std::nullopt;
    }
    return Rect(x, y, w, h);
}

// The value element after <key>name</key> in a <dict>, or null.
const XMLElement* valueFor(const XMLElement* dict, const char* name) {
    // A property-list dict is a flat run of key and value siblings, so only direct children are
    // compared and keys of nested dicts are not matched. The first match wins. A null dict yields
    // null, which lets callers chain lookups without checking each step.
    for (const XMLElement* key = dict ? dict->FirstChildElement("key") : nullptr; key;
         key = key->NextSiblingElement("key")) {
        if (key->GetText() && std::string(key->GetText()) == name) {
            return key->NextSiblingElement();
        }
    }
    return nullptr;
}

const char* stringFor(const XMLElement* dict, const char* name) {
    const XMLElement* value = valueFor(dict, name);
    return value ? value->GetText() : nullptr;
}

bool boolFor(const XMLElement* dict, const char* name) {
    const XMLElement* value = valueFor(dict, name);
    // Property lists write a boolean as an element named true or false, so the name is the value;
    // a missing key reads as false.
    return value && std::string(value->Name()) == "true";
}

float floatFor(const XMLElement* dict, const char* name) {
    const XMLElement* value = valueFor(dict, name);
    // A missing, empty or non-numeric value reads as 0.
    return value && value->GetText() ? value->FloatText() : 0.0f;
}

// One frame's description, by the sheet's format (0-3).
std::optional<RefPtr<SpriteFrame>> parseFrame(const XMLElement* dict, int format,
                                              const RefPtr<Texture>& texture) {
    if (format == 0) {
        const float x = floatFor(dict, "x");
        const float y = floatFor(dict, "y");
        const float w = floatFor(dict, "width");
        const float h = floatFor(dict, "height");
        const Vec2 offset(floatFor(dict, "offsetX"), floatFor(dict, "offsetY"));
        Size original(floatFor(dict, "originalWidth"), floatFor(dict, "originalHeight"));
        // A missing untrimmed size has been read as 0 by now, so the frame then counts as
        // untrimmed.
        if (original.width <= 0 || original.height <= 0) {
            original = Size(w, h);
        }
        return SpriteFrame::create(texture, Rect(x, y, w, h), false, offset, original);
    }
    // Format 3 has its own key names; formats 1 and 2 share the other set.
    const bool modern = format == 3;
    const auto rect = parseRect(stringFor(dict, modern ? "textureRect" : "frame"));
    const auto offset = parsePair(stringFor(dict, modern ? "spriteOffset" : "offset"));
    const auto source = parsePair(stringFor(dict, modern ? "spriteSourceSize" : "sourceSize"));
    // Only the rectangle is indispensable; an unreadable offset or source size gets a fallback
    // below.
    if (!rect || rect->size.width <= 0 || rect->size.height <= 0) {
        return std::nullopt;
    }
    const bool rotated = boolFor(dict, modern ? "textureRotated" : "rotated");
    // Both sides must be positive: a source size of "{0,40}" falls back to the rectangle's size.
    const Size original =
        source && source->x > 0 && source->y > 0 ? Size(source->x, source->y) : rect->size;
    return SpriteFrame::create(texture, *rect, rotated, offset.value_or(Vec2()), original);
}

std::string folderOf(const std::string& path) {
    // The slash is kept so that a file name can be appended directly: "ui/a.plist" gives "ui/",
    // while "a.plist" gives an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile) {
    ENGINE_ASSERT_MAIN_THREAD();
    const FileSystem& files = FileSystem::getInstance();
    const std::string path = files.fullPathForFilename(plistFile);
    if (path.empty()) {
        logf("SpriteFrameCache: no sheet %s", plistFile.c_str());
        return false;
    }
    const std::string text = files.getStringFromFile(path);
    tinyxml2::XMLDocument document;
    // This parse serves only to find the texture's name; addSpriteFramesWithData parses the text
    // again for the frames.
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        logf("SpriteFrameCache: %s is not a property list", plistFile.c_str());
        return false;
    }
    const XMLElement* root =
        document.RootElement() ? document.RootElement()->FirstChildElement("dict") : nullptr;
    const char* textureName = stringFor(valueFor(root, "metadata"), "textureFileName");
    std::string textureFile;
    if (textureName && *textureName) {
        // The folder of the resolved sheet is tried first, then the folder as the caller wrote it,
        // which addImage resolves itself. For "ui/a.plist" found at "/res/ui/a.plist" with texture
        // "a.png", that is "/res/ui/a.png" and then "ui/a.png".
        textureFile = folderOf(path) + textureName;
        if (!files.isFileExist(textureFile)) {
            textureFile = folderOf(plistFile) + textureName;
        }
    } else {
        // Without a name in the metadata the picture is expected beside the sheet: "ui/a.plist"
        // leads to "ui/a.png".
        textureFile = path.substr(0, path.rfind('.')) + ".png";
    }
    RefPtr<Texture> texture = TextureCache::getInstance().addImage(textureFile);
    if (!texture) {
        logf("SpriteFrameCache: no texture for %s", plistFile.c_str());
        return false;
    }
    // The sheet is filed under the name as passed in, not the resolved path, so removal and the
    // loaded query need the same spelling.
    return addSpriteFramesWithData(text, texture, plistFile);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile,
                                               const RefPtr<Texture>& texture) {
    const FileSystem& files = FileSystem::getInstance();
    const std::string path = files.fullPathForFilename(plistFile);
    if (path.empty()) {
        logf("SpriteFrameCache: no sheet %s", plistFile.c_str());
        return false;
    }
    return addSpriteFramesWithData(files.getStringFromFile(path), texture, plistFile);
}

bool SpriteFrameCache::addSpriteFramesWithData(const std::string& plistText,
                                               const RefPtr<Texture>& texture,
                                               const std::string& sheetKey) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!texture) {
        return false;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(plistText.c_str(), plistText.size()) != tinyxml2::XML_SUCCESS) {
        logf("SpriteFrameCache: %s is not a property list", sheetKey.c_str());
        return false;
    }
    const XMLElement* root =
        document.RootElement() ? document.RootElement()->FirstChildElement("dict") : nullptr;
    const XMLElement* frames = valueFor(root, "frames");
    if (!frames || std::string(frames->Name()) != "dict") {
        logf("SpriteFrameCache: %s has no frames", sheetKey.c_str());
        return false;
    }
    const XMLElement* metadata = valueFor(root, "metadata");
    const XMLElement* formatValue = valueFor(metadata, "format");
    // A sheet without metadata or a numeric format is read as format 0.
    const int format = formatValue ? formatValue->IntText(0) : 0;
    if (format < 0 || format > 3) {
        logf("SpriteFrameCache: %s has unknown format %d", sheetKey.c_str(), format);
        return false;
    }
    // Parse everything first, so that a broken sheet adds nothing.
    std::vector<std::pair<std::string, RefPtr<SpriteFrame>>> parsed;
    for (const XMLElement* key = frames->FirstChildElement("key"); key;
         key = key->NextSiblingElement("key")) {
        const XMLElement* dict = key->NextSiblingElement();
        if (!key->GetText() || !dict || std::string(dict->Name()) != "dict") {
            logf("SpriteFrameCache: %s has a broken frame", sheetKey.c_str());
            return false;
        }
        auto frame = parseFrame(dict, format, texture);
        // An empty optional means an unreadable description, a null pointer that no frame was
        // created; either one rejects the whole sheet.
        if (!frame || !*frame) {
            logf("SpriteFrameCache: %s has a broken frame %s", sheetKey.c_str(), key->GetText());
            return false;
        }
        parsed.emplace_back(key->GetText(), *frame);
    }
    // From here on nothing can reject the sheet. Loading it again under the same key replaces its
    // frames and lists their names a second time; removal copes, because erasing a name already
    // gone does nothing.
    auto& names = framesOfSheet_[sheetKey];
    for (auto& [name, frame] : parsed) {
        frames_[name] = frame;
        names.push_back(name);
    }
    return !parsed.empty();
}

void SpriteFrameCache::addSpriteFrame(const RefPtr<SpriteFrame>& frame, const std::string& name) {
    if (frame) {
        // The name is entered in no sheet's list, so only removal by name, a full clear or the
        // unused pass takes this frame out.
        frames_[name] = frame;
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistFile) {
    auto sheet = framesOfSheet_.find(plistFile);
    if (sheet == framesOfSheet_.end()) {
        return;
    }
    for (const std::string& name : sheet->second) {
        frames_.erase(name);
    }
    framesOfSheet_.erase(sheet);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // The name stays in its sheet's list, which the unused pass has to allow for.
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    framesOfSheet_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A count of 1 is the map's own reference. A name no longer in the map counts as unused too;
    // otherwise a frame removed by name would keep its sheet from ever being dropped.
    const auto unused = [this](const std::string& name) {
        auto found = frames_.find(name);
        return found == frames_.end() || found->second->getReferenceCount() == 1;
    };
    for (auto sheet = framesOfSheet_.begin(); sheet != framesOfSheet_.end();) {
        // One frame in use spares the whole sheet: if a sprite shows one of three frames, all
        // three stay.
        if (std::all_of(sheet->second.begin(), sheet->second.end(), unused)) {
            for (const std::string& name : sheet->second) {
                frames_.erase(name);
            }
            sheet = framesOfSheet_.erase(sheet);
        } else {
            ++sheet;
        }
    }
    // What is left unused came alone (addSpriteFrame) or from a sheet still in use.
    std::set<std::string> ofSheets;
    // Collected after the first pass, so it holds just the names of the sheets that survived it.
    for (const auto& [sheetKey, names] : framesOfSheet_) {
        ofSheets.insert(names.begin(), names.end());
    }
    std::erase_if(frames_, [&](const auto& entry) {
        return entry.second->getReferenceCount() == 1 && ofSheets.count(entry.first) == 0;
    });
}

RefPtr<SpriteFrame> SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto found = frames_.find(name);
    // The returned RefPtr adds a reference, so the frame survives the unused pass for as long as
    // the caller keeps it.
    return found == frames_.end() ? nullptr : found->second;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plistFile) const {
    return framesOfSheet_.count(plistFile) != 0;
}

}  // namespace engine
