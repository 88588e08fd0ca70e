/*
 * Fills ServerSettings from the process-wide engine::BuildSettings store and refuses unusable
 * values. The sources go into the store in rising priority, file, environment, then overrides, so
 * the order of these calls decides which value wins. The values are then read with built-in
 * fallbacks and checked; when the result is false, the settings may already be partly or wholly
 * filled.
 */
#include "server/core/ServerSettings.h"

#include "engine/base/BuildSettings.h"

namespace server {

namespace {

// The product's values, used when the settings file does not give them.
constexpr const char* kDefaultKey = "Rk4TbW9pLm2QzHs7Vd6NcJx3Ya8Ge5Uq";
constexpr const char* kDefaultSalt =
    "q7Wm2Zt9Lx4Vb8Np1Rc6Hs3Kd5Jf0Gy7Ue2Ta9Mw4Xo6Ei1Sb8Qn3Ld5Pz0Vr7Ck";
constexpr const char* kDefaultCaptcha = "zebra";

}  // namespace

bool loadServerSettings(const ServerOptions& options, ServerSettings& settings,
                        std::string& error) {
    auto& store = engine::BuildSettings::getInstance();
    // The load is tried whenever a path is set, but its failure counts only if the user named the
    // file, so the flag is tested last.
    if (!options.settingsFile.empty() && !store.loadFile(options.settingsFile) &&
        options.settingsFileGiven) {
        error = "cannot read the settings file " + options.settingsFile;
        return false;
    }
    store.applyEnvironment();
    for (const auto& [key, value] : options.settingOverrides) {
        store.set(key, value);
    }
    settings.encryptionKey = store.get("encryption_key", kDefaultKey);
    settings.signatureSalt = store.get("signature_salt", kDefaultSalt);
    settings.captchaAnswer = store.get("captcha_answer", kDefaultCaptcha);
    settings.defaultPort = store.getInt("embedded_server_port", 18734);
    settings.minVersion = store.get("server_min_version", "");
    settings.rtaCooldown = store.get("server_rta_cooldown", "43200");
    settings.rtaShow = store.get("server_rta_show", "1");
    settings.passwordIterations = store.getInt("server_password_iterations", 100000);
    settings.requestTimeoutSeconds = store.getInt("server_request_timeout", 10);
    settings.keepAliveSeconds = store.getInt("server_keep_alive_timeout", 5);
    const int screenshotMegabytes = store.getInt("server_screenshot_storage_mb", 512);
    // Tested while still an int: cast to uint64_t first, -1 would become a huge limit. Zero is let
    // through.
    if (screenshotMegabytes < 0) {
        error = "the setting server_screenshot_storage_mb must not be negative";
        return false;
    }
    settings.screenshotStorageMegabytes = static_cast<uint64_t>(screenshotMegabytes);
    // Counts bytes, not characters, so a key with non-ASCII UTF-8 letters has fewer than 32
    // characters.
    if (settings.encryptionKey.size() != 32) {
        error = "the setting encryption_key must hold 32 bytes";
        return false;
    }
    // Zero passes, as it does for --port, and stands for any free port.
    if (settings.defaultPort < 0 || settings.defaultPort > 65535) {
        error = "the setting embedded_server_port is not a port";
        return false;
    }
    if (settings.passwordIterations < 1) {
        error = "the setting server_password_iterations must be positive";
        return false;
    }
    if (settings.requestTimeoutSeconds < 1 || settings.keepAliveSeconds < 1) {
        error =
            "the settings server_request_timeout and server_keep_alive_timeout must be "
            "positive";
        return false;
    }
    return true;
}

}  // namespace server
