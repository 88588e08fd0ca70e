/*
 * Turns a screen number into printable text through the entry table, with fixed fallbacks.
 */
#include "app/SceneType.h"

#include "app/SceneManager.h"

const char* sceneTypeName(SceneType type) {
    if (type == SceneType::None) {
        return "None";
    }
    const ScreenEntry* entry = SceneManager::screenEntry(type);
    return entry ? entry->name : "SceneType ?";
}
