#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/Database.h"

namespace server {

// The mails the server sends (kept in the outbox table: this server has no mail transport;
// they hold one-time links, never a password) and the feedback messages with the file names of
// their screenshots (ScreenshotStore.h). Any thread.
class MessageStore {
public:
    explicit MessageStore(Database& db) : db_(db) {}

    // `body`: the mail's text as it would be sent.
    bool addOutgoingMail(const std::string& kind, const std::string& email,
                         const std::string& body);
    bool addFeedback(std::optional<int64_t> userId, const std::string& email,
                     const std::string& text, const std::string& type, const std::string& platform,
                     const std::optional<std::string>& screenshotFile);

private:
    Database& db_;
};

}  // namespace server
