#pragma once

#include "server/core/AccountStore.h"
#include "server/core/Allowances.h"
#include "server/core/ContentStore.h"
#include "server/core/FaultInjector.h"
#include "server/core/LoginThrottle.h"
#include "server/core/MessageStore.h"
#include "server/core/ProgressStore.h"
#include "server/core/ReviewStore.h"
#include "server/core/ScreenshotStore.h"
#include "server/core/ServerSettings.h"
#include "server/core/StudyDayStore.h"

namespace server {

// What the route handlers share. The stores are safe to use from the server's worker threads.
struct ServerContext {
    const ServerSettings& settings;
    const ContentStore& content;
    AccountStore& accounts;
    ProgressStore& progress;
    MessageStore& messages;
    FaultInjector& faults;
    std::string mediaRoot;  // canonical path of the media folder
    std::string publicUrl;  // base of links the server hands out (media, mailed links)
    bool secure = false;    // serving HTTPS: cookies get "Secure"
    LoginThrottle& logins;
    ScreenshotStore& screenshots;
    ReviewStore& reviews;
    Allowances& allowances;
    StudyDayStore& studyDays;
};

}  // namespace server
