/*
 * Carries out the login requests: builds a URL, sends it, and turns the reply into a call to the
 * screen that asked. Each kind of request has its own slot of callbacks, filled before sending;
 * the reply handler finds the manager again through getInstance and empties the slot as it calls
 * back. A social sign-in takes a detour through the host, whose answer arrives in
 * sendSocialInfoToServer or socialLoginError. completeLogin is a separate step for the screen to
 * run after a success, since it is the course refresh that shows who is signed in.
 */
#include "account/ZintraLoginManager.h"

#include <rapidjson/document.h>

#include <utility>

#include "account/MD5.h"
#include "api/ApiManager.h"
#include "api/BaseUrlHelper.h"
#include "api/CookiesHelper.h"
#include "api/JsonRead.h"
#include "api/ZintraStringUtils.h"
#include "app/AppHostCallbacks.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/SettingsStore.h"
#include "feedback/AnalyticsHelper.h"
#include "host/HostBridge.h"

namespace {

ZintraLoginManager* instance = nullptr;

// The product's values, used when the settings file does not give them (shared with the
// server, which reads the same settings).
const char* const kDefaultSalt = "q7Wm2Zt9Lx4Vb8Np1Rc6Hs3Kd5Jf0Gy7Ue2Ta9Mw4Xo6Ei1Sb8Qn3Ld5Pz0Vr7Ck";
const char* const kDefaultCaptcha = "zebra";

// E(x): encrypted, Base64, URL-encoded.
std::string encryptedValue(const std::string& plain) {
    // Base64 can contain +, / and =, which have a meaning of their own in a query, so the URL
    // encoding comes last.
    return ZintraStringUtils::getURLEncoded(ZintraStringUtils::getBase64Encrypted(plain));
}

// Callers append their parameters with "&", so the statistics string has to open the query.
std::string authUrl() {
    return BaseUrlHelper::getBaseUrl() + "/api/auth.php" + ZintraStringUtils::statsString(false);
}

// A reply that arrived with a 2xx status and a JSON body; logs the outcome without the body.
bool parseReply(const engine::HttpResponse& response, const char* what,
                rapidjson::Document& document) {
    if (!response.succeed) {
        engine::logf("ZintraLoginManager: %s failed (status %ld)", what, response.responseCode);
        return false;
    }
    if (!api_json::parseDocument(response.data.data(), response.data.size(), document)) {
        engine::logf("ZintraLoginManager: %s reply %ld is not JSON", what, response.responseCode);
        return false;
    }
    // The code is read here for the log alone. A reply that carries an error still returns true,
    // and the handlers decide what it means.
    std::string code;
    const rapidjson::Value* member = api_json::member(document, "error_code");
    if (member == nullptr) {
        code = "none";
    } else if (!api_json::takeString(*member, code)) {
        code = "(not a string)";
    }
    engine::logf("ZintraLoginManager: %s reply %ld, error_code %s", what, response.responseCode,
                 code.c_str());
    return true;
}

std::string errorCodeText(const rapidjson::Value& document) {
    std::string code;
    if (const auto* member = api_json::member(document, "error_code")) {
        api_json::takeString(*member, code);
    }
    return code;
}

}  // namespace

ZintraLoginManager* ZintraLoginManager::getInstance() {
    if (instance == nullptr) {
        instance = new ZintraLoginManager();
    }
    return instance;
}

void ZintraLoginManager::destroyInstance() {
    if (instance == nullptr) {
        return;
    }
    // The receiver is cleared only while it is this instance, so another one registered since
    // stays. The cast yields null when the callbacks are of another kind.
    if (auto* callbacks = dynamic_cast<AppHostCallbacks*>(host::getHost().getCallbacks());
        callbacks != nullptr && callbacks->getSocialLoginReceiver() == instance) {
        callbacks->setSocialLoginReceiver(nullptr);
    }
    delete instance;
    instance = nullptr;
}

// --- slots ---

void ZintraLoginManager::Slot::fill(const void* so, SuccessCall s, const void* eo, ErrorCall e) {
    successObject = so;
    success = std::move(s);
    errorObject = eo;
    error = std::move(e);
}

void ZintraLoginManager::Slot::callSuccess() {
    // The callbacks are moved to a local first: a callback that fills the slot again would
    // otherwise overwrite the function being run. The error callback is dropped along with it, so
    // one request gives one call at most.
    Slot taken = std::exchange(*this, Slot());
    // The object pointers are only compared with null; the call itself uses the pointer bound into
    // the function.
    if (taken.successObject != nullptr && taken.success) {
        taken.success();
    }
}

void ZintraLoginManager::Slot::callError(int reason) {
    Slot taken = std::exchange(*this, Slot());
    if (taken.errorObject != nullptr && taken.error) {
        taken.error(reason);
    }
}

void ZintraLoginManager::resetAllCallbacks() {
    resetSocialCallback();
    resetEmailCallback();
    resetRegisterCallback();
    resetRememberCallback();
}

// --- URLs ---

std::string ZintraLoginManager::emailLoginUrl(const std::string& email,
                                              const std::string& password) {
    return authUrl() + "&email=" + encryptedValue(email) + "&password=" + encryptedValue(password);
}

std::string ZintraLoginManager::registrationUrl(const std::string& email) {
    // The captcha answer comes from the build settings and is URL-encoded but not encrypted,
    // unlike the address.
    const std::string captcha =
        engine::BuildSettings::getInstance().get("captcha_answer", kDefaultCaptcha);
    return authUrl() + "&email=" + encryptedValue(email) +
           "&captcha=" + ZintraStringUtils::getURLEncoded(captcha);
}

std::string ZintraLoginManager::rememberPasswordUrl(const std::string& email) {
    // The address travels as "login" here, not as "email" as in the other requests.
    return BaseUrlHelper::getBaseUrl() + "/api/apps/pass_recovery.php" +
           ZintraStringUtils::statsString(false) + "&login=" + encryptedValue(email);
}

std::string ZintraLoginManager::socialLoginUrl(int type, const std::string& token,
                                               const std::string& socialUserId,
                                               const std::string& email) {
    const auto network = static_cast<SocialHelper::SocialType>(type);
    const std::string escapedToken = ZintraStringUtils::getURLEncoded(token);
    std::string url = authUrl() + "&network=" + SocialHelper::getNetworkName(network);
    url += (network == SocialHelper::Google ? "&code=" : "&access_token=") + escapedToken;
    if (!socialUserId.empty()) {
        // Encoded in the URL; the server decodes it, so the signature covers the raw id.
        url += "&soc_user_id=" + ZintraStringUtils::getURLEncoded(socialUserId);
    }
    if (!email.empty()) {
        url += "&email=" + encryptedValue(email);
    }
    const std::string salt =
        engine::BuildSettings::getInstance().get("signature_salt", kDefaultSalt);
    // The order and form of the parts matter: the token goes in escaped, the id and the address
    // raw, the salt last. For the token "a/b", the id "7" and no address the hash covers "a%2Fb7"
    // and then the salt. An empty id or address adds nothing to either the URL or the hash.
    return url + "&sig=" + md5(escapedToken + socialUserId + email + salt);
}

// --- requests ---

void ZintraLoginManager::send(const std::string& url, const char* what,
                              std::function<void(const engine::HttpResponse&)> onReply) {
    ENGINE_ASSERT_MAIN_THREAD();
    engine::logf("ZintraLoginManager: %s sent", what);
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = url;
    request->type = engine::HttpRequest::Type::Get;
    request->callback = std::move(onReply);
    engine::HttpClient::getInstance().send(request);
}

void ZintraLoginManager::startSocialLogin(SocialHelper::SocialType type) {
    // The host's answer comes through the app's host callbacks; they hand it to us.
    if (auto* callbacks = dynamic_cast<AppHostCallbacks*>(host::getHost().getCallbacks())) {
        // Set before the login starts, so that an answer given at once already has a receiver.
        callbacks->setSocialLoginReceiver(this);
    }
    // The slot is already filled at this point, so for Apple the error callback runs before the
    // call returns.
    if (type == SocialHelper::Apple) {
        // No helper on this platform: the sign-in cannot start.
        socialLoginError();
        return;
    }
    SocialHelper::startLogin(type);
}

void ZintraLoginManager::sendSocialInfoToServer(int type, const std::string& token,
                                                const std::string& socialUserId,
                                                const std::string& email) {
    // The name doubles as the check of the type: an empty one means an unknown network, and
    // nothing is sent for it.
    const std::string network =
        SocialHelper::getNetworkName(static_cast<SocialHelper::SocialType>(type));
    if (network.empty()) {
        engine::logf("ZintraLoginManager: sign-in result of unknown network %d", type);
        socialLoginError();
        return;
    }
    // The lambda keeps the network name, not the manager: after destroyInstance a late reply meets
    // a fresh instance with empty slots and calls nobody.
    send(socialLoginUrl(type, token, socialUserId, email), "social sign-in",
         [network](const engine::HttpResponse& response) {
             ZintraLoginManager::getInstance()->handleSocialReply(response, network);
         });
}

void ZintraLoginManager::socialLoginError() {
    social_.callError(kRefused);
}

void ZintraLoginManager::sendEmailLogin(const std::string& email, const std::string& password) {
    send(emailLoginUrl(email, password), "e-mail login", [](const engine::HttpResponse& response) {
        ZintraLoginManager::getInstance()->handleEmailReply(response);
    });
}

void ZintraLoginManager::sendRegister(const std::string& email) {
    send(registrationUrl(email), "registration", [](const engine::HttpResponse& response) {
        ZintraLoginManager::getInstance()->handleRegisterReply(response);
    });
}

void ZintraLoginManager::sendRememberPassword(const std::string& email) {
    send(rememberPasswordUrl(email), "password recovery", [](const engine::HttpResponse& response) {
        ZintraLoginManager::getInstance()->handleRememberReply(response);
    });
}

// --- replies ---

void ZintraLoginManager::handleSocialReply(const engine::HttpResponse& response,
                                           const std::string& network) {
    rapidjson::Document document;
    const std::string what = "social sign-in (" + network + ")";
    if (!parseReply(response, what.c_str(), document)) {
        social_.callError(kNoAnswer);
        return;
    }
    std::string message;
    // A missing e-mail is explained to the user in a box, and the success callback still runs
    // afterwards.
    if (errorCodeText(document) == "social_email_not_provided" &&
        api_json::readString(document, "error_message", message)) {
        engine::Application::getInstance().showMessageBox(message, "Ошибка");
    }
    // Whatever the reply says: the course refresh that follows shows whether a user is
    // signed in.
    social_.callSuccess();
}

void ZintraLoginManager::handleEmailReply(const engine::HttpResponse& response) {
    rapidjson::Document document;
    // The mere presence of "error_code" counts as a refusal; its text only reaches the log.
    if (!parseReply(response, "e-mail login", document)) {
        email_.callError(kNoAnswer);
    } else if (api_json::member(document, "error_code") != nullptr) {
        email_.callError(kRefused);
    } else {
        email_.callSuccess();
    }
}

void ZintraLoginManager::handleRegisterReply(const engine::HttpResponse& response) {
    rapidjson::Document document;
    if (!parseReply(response, "registration", document)) {
        register_.callError(kNoAnswer);
        return;
    }
    if (api_json::member(document, "error_code") == nullptr) {
        register_.callSuccess();
        return;
    }
    // The server did refuse at this point, so a code other than the three below ends as
    // kUnknownError and never as a success.
    const std::string code = errorCodeText(document);
    if (code == "bad_captcha") {
        register_.callError(kBadCaptcha);
    } else if (code == "email_used") {
        register_.callError(kEmailUsed);
    } else if (code == "bad_email") {
        register_.callError(kBadEmail);
    } else {
        register_.callError(kUnknownError);
    }
}

void ZintraLoginManager::handleRememberReply(const engine::HttpResponse& response) {
    rapidjson::Document document;
    // Recovery reports a refusal in "error", where the other requests use "error_code".
    if (!parseReply(response, "password recovery", document)) {
        remember_.callError(kNoAnswer);
    } else if (api_json::member(document, "error") != nullptr) {
        remember_.callError(kRefused);
    } else {
        remember_.callSuccess();
    }
}

// --- after a success ---

void ZintraLoginManager::completeLogin(const std::string& event, std::function<void()> signedIn,
                                       std::function<void()> failed) {
    AnalyticsHelper::sendEvent(event);
    CookiesHelper::flushCookies();
    auto& store = engine::SettingsStore::getInstance();
    // From here on ApiManager may answer from its cache without waiting for the server, which is
    // why resetLogin must come before updateProgress.
    store.setBool("empty_scene_shown", true);
    store.flush();
    ApiManager* api = ApiManager::getInstance();
    // The documents held now were fetched signed out; answered from them, the refresh would
    // report success before the server has named the user.
    api->resetLogin();
    // Success means only that the refresh went through; isSignedIn tells whether it named a user.
    // If it did not, failed runs first, and handleCourseReply then logs out, which wipes the
    // settings stored above.
    api->updateProgress(
        [signedIn, failed] {
            if (ApiManager::getInstance()->isSignedIn()) {
                signedIn();
            } else {
                engine::log("ZintraLoginManager: the refresh after sign-in found nobody");
                failed();
            }
        },
        failed);
}
