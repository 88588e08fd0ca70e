/*
 * Lets a user choose a new password in the browser through a link that carries a token. GET shows
 * a form with the token in a hidden field; submitting it POSTs token and password to the same
 * path, where the account store is asked to set the password. Both steps check the token's form
 * first, and each answer is a small HTML page.
 */
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"

namespace server {

namespace {

constexpr const char* kPath = "/api/apps/set_password.php";
constexpr size_t kMinPasswordLength = 4;

// Tokens are 64 hex characters of our own making; nothing else reaches the page.
bool isToken(const std::string& token) {
    return token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// `body` is inserted as it stands, without escaping, so callers must pass finished HTML.
void page(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\">"
        "<title>Zintra: пароль</title></head><body>" +
            body + "</body></html>",
        "text/html; charset=utf-8");
}

void form(ServerContext&, const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token");
    if (!isToken(token)) {
        page(res, 400, "<p>Ссылка неверна.</p>");
        return;
    }
    // The token can be pasted into the attribute unescaped because isToken() let through only
    // lowercase hex digits.
    page(res, 200,
         "<form method=\"post\" action=\"" + std::string(kPath) +
             "\"><input type=\"hidden\" name=\"token\" value=\"" + token +
             "\"><p><label>Новый пароль: <input type=\"password\" name=\"password\" "
             "minlength=\"4\" required></label></p><p><button>Сохранить</button></p></form>");
}

void save(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_param_value("token");
    const std::string password = req.get_param_value("password");
    if (!isToken(token) || password.size() < kMinPasswordLength) {
        page(res, 400, "<p>Пароль должен содержать не меньше 4 символов.</p>");
        return;
    }
    // The store alone decides whether the token still counts; a refusal is answered with 410,
    // since repeating the same link will not help.
    if (!context.accounts.setPasswordWithToken(token, password)) {
        page(res, 410, "<p>Ссылка устарела или уже использована.</p>");
        return;
    }
    page(res, 200, "<p>Пароль сохранён. Войдите в приложении с новым паролем.</p>");
}

}  // namespace

void registerPasswordRoutes(httplib::Server& http, ServerContext& context) {
    addGetRoute(http, context, kPath, form);
    // The POST shares its path and route name with the GET, so a fault set for this name affects
    // both the form and the saving.
    addRoute(http, context, Method::Post, kPath, kPath,
             [&context](const httplib::Request& req, httplib::Response& res,
                        const FaultInjector::Decision&) { save(context, req, res); });
}

}  // namespace server
