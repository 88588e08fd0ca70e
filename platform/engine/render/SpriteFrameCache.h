#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/render/SpriteFrame.h"

namespace engine {

// Named picture frames from sprite sheets: an XML property list (".plist", formats 0-3)
// naming each frame's place in one texture. Process-wide; main thread.
//
// A sheet that does not parse, or whose texture cannot be loaded, adds nothing and logs one
// line; the frames already known stay.
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();

    // Loads the sheet; its texture is the metadata's "textureFileName" next to the plist
    // (or in the search paths). False when nothing was added.
    bool addSpriteFramesWithFile(const std::string& plistFile);
    // The same with an explicit texture.
    bool addSpriteFramesWithFile(const std::string& plistFile, const RefPtr<Texture>& texture);
    // Parses plist text against a texture (tests, sheets from memory).
    bool addSpriteFramesWithData(const std::string& plistText, const RefPtr<Texture>& texture,
                                 const std::string& sheetKey);
    void addSpriteFrame(const RefPtr<SpriteFrame>& frame, const std::string& name);
    // Removes the frames that came from this sheet.
    void removeSpriteFramesFromFile(const std::string& plistFile);
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    // Removes every frame that only the cache holds; a sheet's frames go only together, when
    // none of them is held elsewhere, so that a sheet is either loaded whole or not at all.
    void removeUnusedSpriteFrames();
    // Null when unknown.
    RefPtr<SpriteFrame> getSpriteFrameByName(const std::string& name) const;
    bool isSpriteFramesWithFileLoaded(const std::string& plistFile) const;

private:
    SpriteFrameCache() = default;

    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::map<std::string, std::vector<std::string>> framesOfSheet_;
};

}  // namespace engine
