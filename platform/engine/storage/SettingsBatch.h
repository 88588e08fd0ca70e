#pragma once

#include "engine/storage/SettingsStore.h"

namespace engine {

// Opens a batch of the settings store for its scope: the flushes asked for inside it are
// committed together when it ends (see SettingsStore::beginBatch). Main thread.
class SettingsBatch {
public:
    SettingsBatch() { SettingsStore::getInstance().beginBatch(); }
    ~SettingsBatch() { SettingsStore::getInstance().endBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
};

}  // namespace engine
