#pragma once

#include <functional>
#include <string>

#include "api/SocialHelper.h"
#include "app/SocialLoginReceiver.h"
#include "engine/network/HttpRequest.h"

// The login protocol: e-mail and password, social networks, registration with the captcha
// answer, and the request for password-recovery mail. Each request stores the calling
// screen's success and error callbacks in its slot, and the reply goes to one of them; the
// slot is then emptied. The session itself is the server's cookie in the HTTP client's store;
// the manager keeps nothing else. After a success the screen calls `completeLogin`, which
// flushes the cookies and refreshes the course data that brings the signed-in user.
//
// Every request ends in one of its two callbacks: a reply that fails (no answer within the
// HTTP client's time-outs, an error status), does not parse, or carries an error the protocol
// does not know goes to the error callback with `kNoAnswer` or `kUnknownError`. Reply bodies
// are never logged (they may carry personal data); only the status and "error_code".
//
// Process-wide (`getInstance`); main thread. Host sign-in results arrive through
// `SocialLoginReceiver` (the manager registers with the app's host callbacks when a social
// sign-in starts). Screens that registered callbacks empty all four slots when destroyed
// (`resetAllCallbacks`), so that a late reply reaches no destroyed screen.
//
// Example (a screen):
//   ZintraLoginManager::getInstance()->startEmailLogin(
//       email, password, this, &LoginEmailScene::loginCallback,
//       this, &LoginEmailScene::loginErrorCallback);
class ZintraLoginManager final : public SocialLoginReceiver {
public:
    // The `int` of an error callback. The first three are the registration refusals of the
    // server ("bad_captcha", "email_used", "bad_email").
    enum ErrorReason : int {
        kBadCaptcha = 0,
        kEmailUsed = 1,
        kBadEmail = 2,
        // The server refused: wrong e-mail or password, an unknown address for recovery, a
        // social sign-in the host reported failed or cancelled.
        kRefused = 3,
        // No usable reply: a failed transfer, an error status, a body that is not JSON.
        kNoAnswer = 4,
        // A registration refusal with an "error_code" outside the protocol.
        kUnknownError = 5,
    };

    using SuccessCall = std::function<void()>;
    using ErrorCall = std::function<void(int reason)>;

    static ZintraLoginManager* getInstance();
    // Drops the instance (tests); unregisters it from the host callbacks.
    static void destroyInstance();

    // An error method may take the reason or nothing.
    template <typename T>
    static ErrorCall bindError(T* object, void (T::*method)(int)) {
        return [object, method](int reason) { (object->*method)(reason); };
    }
    template <typename T>
    static ErrorCall bindError(T* object, void (T::*method)()) {
        return [object, method](int) { (object->*method)(); };
    }
    template <typename T>
    static SuccessCall bindSuccess(T* object, void (T::*method)()) {
        return [object, method] { (object->*method)(); };
    }

    // --- requests; each overwrites its slot ---
    template <typename S, typename E, typename M>
    void startSocialLogin(SocialHelper::SocialType type, S* successObject,
                          void (S::*successMethod)(), E* errorObject, M errorMethod) {
        social_.fill(successObject, bindSuccess(successObject, successMethod), errorObject,
                     bindError(errorObject, errorMethod));
        startSocialLogin(type);
    }
    template <typename S, typename E, typename M>
    void startEmailLogin(const std::string& email, const std::string& password, S* successObject,
                         void (S::*successMethod)(), E* errorObject, M errorMethod) {
        email_.fill(successObject, bindSuccess(successObject, successMethod), errorObject,
                    bindError(errorObject, errorMethod));
        sendEmailLogin(email, password);
    }
    template <typename S, typename E, typename M>
    void startRegister(const std::string& email, S* successObject, void (S::*successMethod)(),
                       E* errorObject, M errorMethod) {
        register_.fill(successObject, bindSuccess(successObject, successMethod), errorObject,
                       bindError(errorObject, errorMethod));
        sendRegister(email);
    }
    template <typename S, typename E, typename M>
    void rememberPassword(const std::string& email, S* successObject, void (S::*successMethod)(),
                          E* errorObject, M errorMethod) {
        remember_.fill(successObject, bindSuccess(successObject, successMethod), errorObject,
                       bindError(errorObject, errorMethod));
        sendRememberPassword(email);
    }

    // The sign-in request for a token the host handed over (Google: its code). `socialUserId`
    // and `email` may be "".
    void sendSocialInfoToServer(int type, const std::string& token, const std::string& socialUserId,
                                const std::string& email) override;
    // The host's sign-in failed or was cancelled: the social error callback, then the slot is
    // emptied.
    void socialLoginError() override;

    void resetSocialCallback() { social_.clear(); }
    void resetEmailCallback() { email_.clear(); }
    void resetRegisterCallback() { register_.clear(); }
    void resetRememberCallback() { remember_.clear(); }
    void resetAllCallbacks();
    // The app never waits for a sign-in to finish on its own.
    bool isSocialLoginFinished() const { return false; }

    // After a successful sign-in or registration: the analytics event `event`, cookies
    // flushed, "empty_scene_shown" stored, then the course data refreshed from the server
    // (the signed-out documents are dropped first, so that the answer is the server's, with
    // the user). `signedIn` when the refresh brought a signed-in user; `failed` when it failed
    // or found nobody signed in (the server did not accept the sign-in).
    static void completeLogin(const std::string& event, std::function<void()> signedIn,
                              std::function<void()> failed);

    // The request URLs as they are sent (tests and the benchmark check them).
    static std::string emailLoginUrl(const std::string& email, const std::string& password);
    static std::string registrationUrl(const std::string& email);
    static std::string rememberPasswordUrl(const std::string& email);
    static std::string socialLoginUrl(int type, const std::string& token,
                                      const std::string& socialUserId, const std::string& email);

private:
    struct Slot {
        const void* successObject = nullptr;
        SuccessCall success;
        const void* errorObject = nullptr;
        ErrorCall error;

        void fill(const void* so, SuccessCall s, const void* eo, ErrorCall e);
        void clear() { *this = Slot(); }
        // Each empties the slot first, so that a callback may start a new request.
        void callSuccess();
        void callError(int reason);
    };

    ZintraLoginManager() = default;
    void startSocialLogin(SocialHelper::SocialType type);
    void sendEmailLogin(const std::string& email, const std::string& password);
    void sendRegister(const std::string& email);
    void sendRememberPassword(const std::string& email);
    static void send(const std::string& url, const char* what,
                     std::function<void(const engine::HttpResponse&)> onReply);

    void handleSocialReply(const engine::HttpResponse& response, const std::string& network);
    void handleEmailReply(const engine::HttpResponse& response);
    void handleRegisterReply(const engine::HttpResponse& response);
    void handleRememberReply(const engine::HttpResponse& response);

    Slot social_;
    Slot email_;
    Slot register_;
    Slot remember_;
};
