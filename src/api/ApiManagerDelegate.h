#pragma once

#include <string>

// What the API client asks of the application shell, which is built above this layer and
// installs itself at start-up with `ApiManager::setDelegate`. Main thread. Without a delegate
// these steps are skipped (no popup is counted as shown, so a later reply may still show it).
class ApiManagerDelegate {
public:
    virtual ~ApiManagerDelegate() = default;

    // The server demands at least `minVersion`: show the update-required popup when the app's
    // version is older (`SceneManager::showMinVersionPopup`). True when it was shown.
    virtual bool showMinVersionPopup(const std::string& minVersion) = 0;
    // A refresh found nobody signed in and signed out: show the intro screen
    // (`SceneManager::replaceScene(1)`).
    virtual void showIntroAfterSignOut() = 0;
    // A course reply named the signed-in user (decimal id) for analytics
    // (`AnalyticsHelper::identifyExponeaCustomer`).
    virtual void identifyCustomer(const std::string& userId) = 0;
    // The lesson's document as the lesson media cache keeps it beside the lesson's stored
    // media (`LessonDownloader::getLessonDocument`), or "": what a lesson asked for offline is
    // answered from when the document cache lacks it (a sign-out empties that cache, not the
    // media).
    virtual std::string storedLessonDocument(int lessonId) = 0;
};
