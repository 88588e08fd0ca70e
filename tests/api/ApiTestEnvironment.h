#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/ApiManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "support/TempDir.h"

// A clean client for each test: a fresh writable folder (settings store and cache inside it),
// the production base URL pointing at the test's server, and no API client, HTTP client or
// settings left from an earlier test. Replies still on their way are dropped at the end.
class ApiTestEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().clear();
        ApiManager::destroyInstance();
    }

    void TearDown() override {
        engine::HttpClient::destroyInstance();
        ApiManager::destroyInstance();
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().clear();
        engine::FileSystem::getInstance().setWritablePath("");
    }

    void useServer(const std::string& baseUrl) {
        engine::BuildSettings::getInstance().set("production_base_url", baseUrl);
    }

    std::string cacheFile(const std::string& name) const {
        return dir_.path() + "current_user_data_cache/" + name;
    }

    std::string readCacheFile(const std::string& name) const {
        return engine::FileSystem::getInstance().getStringFromFile(cacheFile(name));
    }

    void writeCacheFile(const std::string& name, const std::string& text) const {
        engine::FileSystem::getInstance().createDirectory(dir_.path() + "current_user_data_cache");
        ASSERT_TRUE(engine::FileSystem::getInstance().writeStringToFile(text, cacheFile(name)));
    }

    const testing_support::TempDir& dir() const { return dir_; }

private:
    testing_support::TempDir dir_;
};
