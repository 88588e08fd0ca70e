#pragma once

#include <string>

// Which server the requests go to: production, or the test server while the stored setting
// "testmode" is on. Both base URLs are settings of the build ("production_base_url",
// "test_base_url"; no trailing "/"); the test one may carry basic-auth credentials, so log
// URLs through engine::redactUrl. Read anew for every request, so a switch takes effect with
// the next one. Main thread.
class BaseUrlHelper {
public:
    static std::string getBaseUrl();
    static bool isTestMode();
    // Stores "testmode" and flushes.
    static void setTestModeEnabled(bool enabled);
};
