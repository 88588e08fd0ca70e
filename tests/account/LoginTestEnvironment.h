/*
 * Gives login tests a known starting state and undoes it afterwards, since the classes they use
 * are singletons that outlive a single test. A test sets the server with useServer, starts a
 * request through manager() with an Outcome as the callback target, and lets waitFor run the main
 * thread until success or error has been called.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/ZintraLoginManager.h"
#include "api/ApiManager.h"
#include "app/AppHostCallbacks.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "host/scripted/ScriptedHost.h"
#include "support/TempDir.h"
#include "support/Wait.h"

// A clean login protocol for each test: a fresh writable folder, the scripted host with the
// app's host callbacks, message boxes recorded, and no login manager, API client, HTTP client
// or settings left from an earlier test.
class LoginTestEnvironment : public ::testing::Test {
protected:
    struct Message {
        std::string text;
        std::string title;
        // Compares text and title, so whole message lists can be checked with one equality.
        bool operator==(const Message&) const = default;
    };

    // What a screen's callbacks saw.
    struct Outcome {
        int successes = 0;
        std::vector<int> errors;
        // Either kind of callback is enough: no success and one error gives 1 > 0. Both counts
        // stay readable, so a second callback can still be noticed.
        bool done() const { return successes + static_cast<int>(errors.size()) > 0; }
        void success() { ++successes; }
        void error(int reason) { errors.push_back(reason); }
    };

    void SetUp() override {
        // Set before the old instances are dropped, so that those created later find the new
        // folder.
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().clear();
        ApiManager::destroyInstance();
        ZintraLoginManager::destroyInstance();
        host::setHost(&scripted);
        scripted.setCallbacks(&callbacks);
        scripted.setVersions("2.5.1", "12");
        // The handler captures this fixture, so TearDown has to remove it before the object is
        // destroyed.
        engine::Application::getInstance().setMessageBoxHandler(
            [this](const std::string& text, const std::string& title) {
                messages.push_back({text, title});
            });
    }

    void TearDown() override {
        // The HTTP client goes first, ahead of the login manager and the API client.
        engine::HttpClient::destroyInstance();
        ZintraLoginManager::destroyInstance();
        ApiManager::destroyInstance();
        engine::Application::getInstance().setMessageBoxHandler(nullptr);
        // The host and its callbacks are members of the fixture, so the pointers given out in
        // SetUp are taken back while both still exist.
        scripted.setCallbacks(nullptr);
        host::setHost(nullptr);
        engine::SettingsStore::destroyInstance();
        engine::BuildSettings::getInstance().clear();
        engine::FileSystem::getInstance().setWritablePath("");
    }

    void useServer(const std::string& baseUrl) {
        engine::BuildSettings::getInstance().set("production_base_url", baseUrl);
    }

    // Waits (bounded) until the outcome has a callback.
    static bool waitFor(const Outcome& outcome) {
        return testing_support::runMainThreadUntil([&] { return outcome.done(); });
    }

    ZintraLoginManager* manager() { return ZintraLoginManager::getInstance(); }
    const testing_support::TempDir& dir() const { return dir_; }

    host::ScriptedHost scripted;
    AppHostCallbacks callbacks;
    std::vector<Message> messages;

private:
    testing_support::TempDir dir_;
};
