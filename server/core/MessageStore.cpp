/*
 * Writes outgoing mail, feedback and recovery requests to the database and keeps the total size of
 * feedback text under a cap. open() must come before the first addFeedback: it sets the cap and
 * loads the running total, which addFeedback then raises without asking the database again. The
 * total is atomic, so threads can reserve room without a lock.
 */
#include "server/core/MessageStore.h"

#include "server/core/Crypto.h"

namespace server {

bool MessageStore::addOutgoingMail(const std::string& kind, const std::string& email,
                                   const std::string& body) {
    return db_.execute("INSERT INTO outbox (kind, email, body, created_at) VALUES (?, ?, ?, ?)",
                       {kind, email, body, Database::unixNow()});
}

bool MessageStore::open(uint64_t textCapBytes) {
    textCapBytes_ = textCapBytes;
    // The casts to BLOB make LENGTH count bytes, as size() does in addFeedback; COALESCE turns the
    // NULL sum of an empty table into 0.
    const auto rows = db_.read(
        "SELECT COALESCE(SUM(LENGTH(CAST(email AS BLOB)) + LENGTH(CAST(text AS BLOB)) + "
        "LENGTH(CAST(type AS BLOB)) + LENGTH(CAST(platform AS BLOB))), 0) FROM feedback",
        {});
    if (!rows || rows->empty() || rows->front().empty()) {
        return false;
    }
    textBytes_ = static_cast<uint64_t>(Database::asInt(rows->front().front()));
    return true;
}

MessageStore::Added MessageStore::addFeedback(std::optional<int64_t> userId,
                                              const std::string& email, const std::string& text,
                                              const std::string& type, const std::string& platform,
                                              const std::optional<std::string>& screenshotFile) {
    // Must cover the same four fields as the sum in open(). fetch_add returns the total before the
    // addition, so `size` is added once more in the test: with 90 of 100 bytes used, 10 more fit
    // and 11 do not.
    const uint64_t size = email.size() + text.size() + type.size() + platform.size();
    // Reserved first: messages stored side by side share the cap.
    if (textBytes_.fetch_add(size) + size > textCapBytes_) {
        textBytes_ -= size;
        return Added::Full;
    }
    Database::Value file = nullptr;
    if (screenshotFile) {
        file = *screenshotFile;
    }
    if (!db_.execute("INSERT INTO feedback (user_id, email, text, type, platform, screenshot_file, "
                     "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {Database::optionalId(userId), email, text, type, platform, file,
                      Database::unixNow()})) {
        // Nothing was stored, so the reservation is given back; otherwise each failure would use
        // up room until the next open().
        textBytes_ -= size;
        return Added::Failed;
    }
    return Added::Stored;
}

bool MessageStore::recordRecoveryRequest(const std::string& address,
                                         const std::function<bool()>& mail) {
    return db_.transaction([&] {
        return db_.execute("INSERT INTO recovery_requests (address_hash, created_at) VALUES (?, ?)",
                           {sha256Hex(address), Database::unixNow()}) &&
               mail();
    });
}

void MessageStore::forgetScreenshot(const std::string& name) {
    db_.execute("UPDATE feedback SET screenshot_file = NULL WHERE screenshot_file = ?", {name});
}

}  // namespace server
