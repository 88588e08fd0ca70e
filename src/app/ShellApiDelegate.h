#pragma once

#include <string>

#include "api/ApiManagerDelegate.h"

// The shell's answers to the API client: the update-required popup, the intro after a refresh
// signed out, the analytics identity of the signed-in user, and the lesson documents kept with
// their media. Main thread.
class ShellApiDelegate final : public ApiManagerDelegate {
public:
    bool showMinVersionPopup(const std::string& minVersion) override;
    void showIntroAfterSignOut() override;
    void identifyCustomer(const std::string& userId) override;
    std::string storedLessonDocument(int lessonId) override;
};
