#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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

    // Counts the feedback text already stored, against a cap of `textCapBytes` for all of it.
    bool open(uint64_t textCapBytes);

    // `body`: the mail's text as it would be sent.
    bool addOutgoingMail(const std::string& kind, const std::string& email,
                         const std::string& body);
    enum class Added { Stored, Full, Failed };
    // Full (nothing stored) when the text would pass the cap: stored messages are never
    // dropped to make room.
    Added addFeedback(std::optional<int64_t> userId, const std::string& email,
                      const std::string& text, const std::string& type, const std::string& platform,
                      const std::optional<std::string>& screenshotFile);
    // Records a password recovery request for `address` (only its hash is kept) and runs
    // `mail` in the same transaction: a request for an address with an account and one without
    // then cost the same commit. False (nothing kept) when either fails.
    bool recordRecoveryRequest(const std::string& address, const std::function<bool()>& mail);
    // The screenshot file `name` was dropped (the screenshot store made room).
    void forgetScreenshot(const std::string& name);

private:
    Database& db_;
    uint64_t textCapBytes_ = UINT64_MAX;
    std::atomic<uint64_t> textBytes_{0};
};

}  // namespace server
