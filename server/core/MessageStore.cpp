/*
 * Writes outgoing mails and feedback messages to their tables, one insert per call stamped with
 * the current time, and returns the database's result to the caller.
 */
#include "server/core/MessageStore.h"

namespace server {

bool MessageStore::addOutgoingMail(const std::string& kind, const std::string& email,
                                   const std::string& body) {
    return db_.execute("INSERT INTO outbox (kind, email, body, created_at) VALUES (?, ?, ?, ?)",
                       {kind, email, body, Database::unixNow()});
}

bool MessageStore::addFeedback(std::optional<int64_t> userId, const std::string& email,
                               const std::string& text, const std::string& type,
                               const std::string& platform,
                               const std::optional<std::string>& screenshotFile) {
    // Feedback without a screenshot passes nullptr instead of an empty file name, so the two cases
    // stay distinct in the values handed to the database.
    Database::Value file = nullptr;
    if (screenshotFile) {
        file = *screenshotFile;
    }
    return db_.execute(
        "INSERT INTO feedback (user_id, email, text, type, platform, screenshot_file, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {Database::optionalId(userId), email, text, type, platform, file, Database::unixNow()});
}

}  // namespace server
