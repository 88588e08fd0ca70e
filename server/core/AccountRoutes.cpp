/*
 * Handles the account requests of the app and the site: sign-in by password or social network,
 * registration, password recovery, confirmation mail and sign-out. registerAccountRoutes ties
 * paths to handlers, and auth splits /api/auth.php further by the query parameters present. The
 * handlers check their parameters first, spend an allowance where one applies, and only then ask
 * context.accounts to do the work. Successful sign-ins and registrations end in startSession,
 * while mails pass through mailPasswordLink into the outgoing queue. Refusals such as bad_login or
 * email_used go out with status 200 and a code that names the reason.
 */
#include <cctype>
#include <set>

#include "engine/base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

// The body is the same for every way of signing in; the session token travels in the cookie alone.
constexpr const char* kSignedIn = R"({"result":true})";

bool isEmailFormat(const std::string& email) {
    const auto at = email.find('@');
    if (email.size() > 254 || at == std::string::npos || at == 0 ||
        email.find('@', at + 1) != std::string::npos) {
        return false;
    }
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    // For "a@b." the domain is "b.", so dot is 1 and dot + 1 equals the size 2: refused, because
    // nothing follows the last dot.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= domain.size()) {
        return false;
    }
    // Line breaks, spaces and the characters that separate or wrap addresses in mail headers are
    // refused. The unsigned type matters: as negative chars, the bytes of UTF-8 letters would
    // count as <= ' ' and be refused too.
    for (unsigned char c : email) {
        if (c <= ' ' || c == 0x7f || c == ',' || c == ';' || c == '<' || c == '>') {
            return false;
        }
    }
    return true;
}

// An encrypted query value (Base64 of AES-256-ECB); nullopt when absent or not decryptable.
std::optional<std::string> encryptedParam(const ServerContext& context, const httplib::Request& req,
                                          const char* name) {
    const auto text = queryText(req, name);
    if (!text) {
        return std::nullopt;
    }
    return decryptQueryValue(*text, context.settings.encryptionKey);
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Queues a mail with a one-time link to the password page; `intro` opens the text.
bool mailPasswordLink(ServerContext& context, const std::string& kind, const UserRecord& user,
                      const std::string& intro) {
    // The token is stored before the mail is queued, so a queued link has a token behind it. When
    // storing fails nothing is queued, and the caller decides what false means for its reply.
    const std::string token = context.accounts.createPasswordToken(user.id);
    if (token.empty()) {
        return false;
    }
    const std::string body = "Здравствуйте!\n\n" + intro + "\n" + context.publicUrl +
                             "/api/apps/set_password.php?token=" + token +
                             "\n\nСсылка действует сутки.\n";
    return context.messages.addOutgoingMail(kind, user.email, body);
}

// The cookie is set only once the session is stored, so a client is not handed a token that the
// server failed to save.
void startSession(ServerContext& context, httplib::Response& res, const UserRecord& user) {
    const std::string token = context.accounts.createSession(user.id);
    if (token.empty()) {
        replyError(res, 500, "storage_failed", "Не удалось начать сеанс");
        return;
    }
    setSessionCookie(context, res, token);
    replyJson(res, kSignedIn);
}

// The checks run from cheap to costly: parameters, the wait for this account and client, the
// server's budget, and last the slow password hash. A caller who is refused early costs no
// hashing.
void emailLogin(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto email = encryptedParam(context, req, "email");
    const auto password = encryptedParam(context, req, "password");
    if (!email || !password) {
        replyBadRequest(res, "email and password must be encrypted values");
        return;
    }
    const std::string account = lowerCase(*email);
    const auto now = LoginThrottle::Clock::now();
    // The account key is in lower case, so changing the case of the address does not start a fresh
    // count. A wait of 0 lets the attempt go on.
    if (const int wait = context.logins.secondsToWait(account, req.remote_addr, now); wait > 0) {
        replyError(res, 429, "too_many_attempts",
                   "Слишком много неудачных попыток входа. Попробуйте позже.");
        res.set_header("Retry-After", std::to_string(wait));
        return;
    }
    // The whole server's budget of password checks, so that guesses from ever new addresses
    // cannot take every core.
    int retryAfter = 0;
    // The constant key makes all clients draw on one budget. It is asked after the wait above, so
    // an account already told to wait uses none of it.
    if (!context.allowances.passwordChecks.take("", now, retryAfter)) {
        replyError(res, 429, "too_many_attempts", "Слишком много попыток входа. Попробуйте позже.");
        res.set_header("Retry-After", std::to_string(retryAfter));
        return;
    }
    // An unknown address and a wrong password both come back as nullopt and get the same reply, so
    // the text does not tell them apart.
    const auto user = context.accounts.checkPassword(*email, *password);
    if (!user) {
        // Uses the same `now` as the check above, so the whole attempt is dated to one moment,
        // however long the hashing took.
        context.logins.recordFailure(account, req.remote_addr, now);
        replyError(res, 200, "bad_login", "Неверный e-mail или пароль");
        return;
    }
    context.logins.recordSuccess(account);
    startSession(context, res, *user);
}

void registration(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto email = encryptedParam(context, req, "email");
    if (!email) {
        replyBadRequest(res, "email must be an encrypted value");
        return;
    }
    // Recovery and registration attempts count against the client address.
    if (!takeAllowance(context.allowances.accountRequestsByClient, req.remote_addr, res)) {
        return;
    }
    // The client's allowance is already spent here, so wrong captcha answers count as attempts
    // too.
    if (!constantTimeEquals(req.get_param_value("captcha"), context.settings.captchaAnswer)) {
        replyError(res, 200, "bad_captcha", "Неверный код проверки");
        return;
    }
    if (!isEmailFormat(*email)) {
        replyError(res, 200, "bad_email", "Неверный формат почты");
        return;
    }
    if (context.accounts.findByEmail(*email)) {
        // As much work as a new account's password, so that the time tells nothing.
        context.accounts.spendPasswordWork();
        replyError(res, 200, "email_used", "Этот e-mail уже зарегистрирован");
        return;
    }
    // The learner gets a session now and a mailed link to choose a password; the random
    // password below is never told to anyone.
    const auto user = context.accounts.createUser(*email, randomHex(16), "", false, true);
    // Two requests for one address can both pass findByEmail above. The insert lets one of them
    // win, and the other ends here.
    if (!user) {
        replyError(res, 200, "email_used", "Этот e-mail уже зарегистрирован");
        return;
    }
    // The result is not checked: the account exists by now, so the session starts even if no mail
    // was queued. A signed-in user can ask for another link through confirmationMail.
    mailPasswordLink(context, "registration", *user,
                     "Вы зарегистрировались в Zintra. Чтобы задать пароль и подтвердить адрес, "
                     "откройте ссылку:");
    startSession(context, res, *user);
}

// Works in two stages: first the signature over the token, id and e-mail must match, then the
// identity is looked up. A known identity signs in at once; an unknown one needs an e-mail to
// create an account.
void socialLogin(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    static const std::set<std::string> kNetworks = {"fb", "vk", "google", "apple"};
    const std::string network = req.get_param_value("network");
    if (!kNetworks.count(network)) {
        replyBadRequest(res, "unknown network");
        return;
    }
    // Google's value arrives under "code", that of the other networks under "access_token"; from
    // here on both are handled alike.
    const auto token = queryText(req, network == "google" ? "code" : "access_token");
    const auto signature = queryText(req, "sig");
    if (!token || !signature) {
        replyBadRequest(res, "the token and sig are required");
        return;
    }
    const std::string socialUserId = req.get_param_value("soc_user_id");
    std::string email;
    // A missing e-mail is allowed and adds nothing to the signed text. One that is present but
    // cannot be decrypted is refused, rather than treated as missing.
    if (req.has_param("email")) {
        const auto decrypted = encryptedParam(context, req, "email");
        if (!decrypted) {
            replyBadRequest(res, "email must be an encrypted value");
            return;
        }
        email = *decrypted;
    }
    // The app signs the token as it put it in the URL (escaped), the id as is, the plain
    // e-mail and the shared salt.
    const std::string expected =
        md5Hex(curlEscape(*token) + socialUserId + email + context.settings.signatureSalt);
    // The comparison takes the same time wherever the first difference lies, so timing does not
    // reveal how much of a guess was right.
    if (!constantTimeEquals(expected, *signature)) {
        replyError(res, 403, "bad_signature", "Неверная подпись запроса");
        return;
    }
    const std::string identity = socialUserId.empty() ? *token : socialUserId;
    if (const auto known = context.accounts.findSocial(network, identity)) {
        startSession(context, res, *known);
        return;
    }
    // Only a first sign-in gets this far, so a network that leaves out the e-mail later does not
    // lock out a linked user.
    if (email.empty()) {
        replyError(res, 200, "social_email_not_provided",
                   "Социальная сеть не сообщила ваш e-mail. Войдите по e-mail и паролю или "
                   "разрешите доступ к адресу.");
        return;
    }
    if (!isEmailFormat(email)) {
        replyError(res, 200, "bad_email", "Неверный формат почты");
        return;
    }
    // An address that already has an account is not taken over by an unverified token.
    if (context.accounts.findByEmail(email)) {
        replyError(res, 200, "email_used",
                   "Этот e-mail уже зарегистрирован. Войдите по e-mail и паролю.");
        return;
    }
    const auto user = context.accounts.createUser(email, randomHex(16), "", false, false);
    // The || keeps user->id from being read when no user was created. The link stored here is what
    // lets findSocial recognise the identity next time.
    if (!user || !context.accounts.linkSocial(network, identity, user->id)) {
        replyError(res, 500, "storage_failed", "Не удалось создать аккаунт");
        return;
    }
    startSession(context, res, *user);
}

// The order decides when parameters overlap: a request with both "network" and "captcha" is a
// social sign-in. With neither, it is taken as e-mail and password.
void auth(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (req.has_param("network")) {
        socialLogin(context, req, res);
    } else if (req.has_param("captcha")) {
        registration(context, req, res);
    } else {
        emailLogin(context, req, res);
    }
}

void passwordRecovery(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto email = encryptedParam(context, req, "login");
    if (!email) {
        replyBadRequest(res, "login must be an encrypted value");
        return;
    }
    // Recovery and registration attempts count against the client address.
    if (!takeAllowance(context.allowances.accountRequestsByClient, req.remote_addr, res)) {
        return;
    }
    // One mail a minute and a few a day to an address, whether it has an account or not, so
    // that neither the mails nor the refusals tell which addresses have one.
    const std::string address = lowerCase(*email);
    const auto now = RateLimiter::Clock::now();
    int retryAfter = 0;
    auto& perInterval = context.allowances.recoveryMailsByAddress;
    auto& perDay = context.allowances.recoveryMailsByAddressDaily;
    // Both limits are asked before either is spent, so a refusal by the daily limit does not use
    // up the interval's one mail. The || stops at the first refusal, which leaves retryAfter from
    // the limiter that refused.
    if (!perInterval.allows(address, now, retryAfter) || !perDay.allows(address, now, retryAfter)) {
        replyTooMany(res, retryAfter, "Письмо уже отправлено. Попробуйте позже.");
        return;
    }
    perInterval.take(address, now, retryAfter);
    perDay.take(address, now, retryAfter);
    const auto user = context.accounts.findByEmail(*email);
    // One commit either way: the request is recorded, and with an account the mail is queued.
    const bool recorded = context.messages.recordRecoveryRequest(address, [&] {
        // Without an account there is no mail to queue, and true lets the request still be
        // recorded. With one, a mail that cannot be queued returns false and leads to
        // storage_failed.
        return !user || mailPasswordLink(context, "password_recovery", *user,
                                         "Чтобы задать новый пароль, откройте ссылку:");
    });
    if (!recorded) {
        replyError(res, 500, "storage_failed", "Не удалось отправить письмо");
        return;
    }
    if (!user) {
        replyError(res, 200, "unknown_email", "Пользователь с таким e-mail не найден");
        return;
    }
    replyJson(res, R"({"result":true})");
}

// The mail goes to the address of the signed-in user. No address is read from the request, so a
// client cannot have this mail sent elsewhere.
void confirmationMail(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const auto user = sessionUser(context, req);
    if (!user) {
        replyError(res, 401, "not_signed_in", "Войдите в аккаунт");
        return;
    }
    if (!mailPasswordLink(context, "confirmation", *user,
                          "Чтобы подтвердить адрес (и при желании задать пароль), откройте "
                          "ссылку:")) {
        replyError(res, 500, "storage_failed", "Не удалось отправить письмо");
        return;
    }
    replyJson(res, R"({"result":true})");
}

// The site's sign-out: ends the session, clears the cookie and redirects to a local page.
void signOut(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("action") != "logout") {
        replyBadRequest(res, "action must be logout");
        return;
    }
    const std::string token = sessionToken(req);
    // Without a token there is no session to end, but the cookie is still cleared and the redirect
    // sent, so signing out twice does no harm.
    if (!token.empty()) {
        context.accounts.deleteSession(token);
    }
    clearSessionCookie(context, res);
    std::string target = req.get_param_value("redirect_to");
    // Only a path of this site: no scheme, no "//host".
    if (target.empty() || target[0] != '/' || (target.size() > 1 && target[1] == '/') ||
        target.find('\\') != std::string::npos ||
        target.find_first_of("\r\n") != std::string::npos) {
        target = "/mobauth";
    }
    res.status = 302;
    res.set_header("Location", target);
    res.set_content("", "text/html; charset=utf-8");
}

// The page signOut falls back to; it reads neither the request nor the session, so it works after
// the cookie is gone.
void signedOutPage(ServerContext&, const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Zintra</title></head>"
        "<body><p>Вы вышли из аккаунта.</p></body></html>",
        "text/html; charset=utf-8");
}

}  // namespace

// All five are GET routes, since the handlers take their input from the query string and the
// session cookie.
void registerAccountRoutes(httplib::Server& http, ServerContext& context) {
    addGetRoute(http, context, "/api/auth.php", auth);
    addGetRoute(http, context, "/api/apps/pass_recovery.php", passwordRecovery);
    addGetRoute(http, context, "/api/send_email_user.php", confirmationMail);
    addGetRoute(http, context, "/signin", signOut);
    addGetRoute(http, context, "/mobauth", signedOutPage);
}

}  // namespace server
