#pragma once

#include <cstdint>
#include <string>

#include "server/core/ServerOptions.h"

namespace server {

// Values the server shares with the app (from the app's settings file) and its own tunables.
// The secrets are never logged.
struct ServerSettings {
    std::string encryptionKey;  // "encryption_key", 32 bytes
    std::string signatureSalt;  // "signature_salt"
    std::string captchaAnswer;  // "captcha_answer"
    int defaultPort = 18734;    // "embedded_server_port"
    // The "config" object of every course document; values may use the param(...) form.
    std::string minVersion;           // "server_min_version", default ""
    std::string rtaCooldown;          // "server_rta_cooldown", default "43200"
    std::string rtaShow;              // "server_rta_show", default "1"
    int passwordIterations = 100000;  // "server_password_iterations"
    // Seconds a client has to send a request's line and headers (its body gets more, by size).
    int requestTimeoutSeconds = 10;  // "server_request_timeout"
    // Seconds an idle keep-alive connection stays open (it holds no worker meanwhile).
    int keepAliveSeconds = 5;  // "server_keep_alive_timeout"
    // A reply must be taken at this rate over each window, or its connection is closed.
    int minSendBytesPerSecond = 1024;  // "server_min_send_rate"
    int sendWindowSeconds = 10;        // "server_send_window"
    // Of a reply, at most this much waits in memory for a slow client (files are read as sent).
    int replyBufferKilobytes = 4096;  // "server_reply_buffer_kb"
    // A connection's next request is read once the kernel holds at most this much of its
    // replies unread.
    int queuedReplyKilobytes = 64;  // "server_queued_reply_kb"
    // Connections one client address may hold at once.
    int connectionsPerClient = 256;  // "server_connections_per_client"
    // Feedback: messages per hour from one client address and from one account; the size of
    // the message and of each other field; the text of all stored messages together.
    int feedbackPerHour = 10;           // "server_feedback_per_hour"
    int feedbackTextKilobytes = 16;     // "server_feedback_text_kb"
    int feedbackFieldKilobytes = 4;     // "server_feedback_field_kb"
    int feedbackStorageMegabytes = 64;  // "server_feedback_storage_mb"
    // Recovery and registration attempts per hour from one client address.
    int accountRequestsPerHour = 20;  // "server_account_requests_per_hour"
    // Recovery mails to one address: one per interval, at most so many a day.
    int recoveryMailIntervalSeconds = 60;  // "server_recovery_mail_interval"
    int recoveryMailsPerDay = 5;           // "server_recovery_mails_per_day"
    // Results and skipped live lessons a signed-out client address may store a minute.
    int signedOutWritesPerMinute = 60;  // "server_signed_out_writes_per_minute"
    // Password checks a second for the whole server; 0 in the setting: sized to the machine.
    int passwordChecksPerSecond = 0;  // "server_password_checks_per_second"
    // All feedback screenshots together (files beside the database).
    uint64_t screenshotStorageMegabytes = 512;  // "server_screenshot_storage_mb"
};

// Password checks a second the machine can afford with `iterations` PBKDF2 rounds each.
int defaultPasswordChecksPerSecond(int iterations);

// Reads the settings file of `options` (a missing default file leaves the product defaults),
// then ZINTRA_<KEY> environment variables, then --set overrides, into engine::BuildSettings,
// and takes the server's values from there. False with `error` set when an explicitly given
// file cannot be read or a value is unusable (a key that is not 32 bytes).
bool loadServerSettings(const ServerOptions& options, ServerSettings& settings, std::string& error);

}  // namespace server
