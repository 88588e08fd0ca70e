#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/Database.h"

namespace server {

// Records of things the server would mail (confirmation, password recovery) and the feedback
// messages with their screenshots. No secret is kept here. Any thread.
class MessageStore {
public:
    explicit MessageStore(Database& db) : db_(db) {}

    bool addOutgoingMail(const std::string& kind, const std::string& email);
    bool addFeedback(std::optional<int64_t> userId, const std::string& email,
                     const std::string& text, const std::string& type, const std::string& platform,
                     const std::optional<std::string>& screenshot);

private:
    Database& db_;
};

}  // namespace server
