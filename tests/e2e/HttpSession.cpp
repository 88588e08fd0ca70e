/*
 * Blocking GETs on one curl handle, set up once in the constructor; signIn and lessonRank both
 * judge only the body that get returns, so a failed transfer ends as false or -1.
 */
#include "HttpSession.h"

#include <rapidjson/document.h>

#include "api/ZintraStringUtils.h"
#include "support/EventBound.h"

namespace {

std::string encrypted(const std::string& text) {
    return ZintraStringUtils::getURLEncoded(ZintraStringUtils::getBase64Encrypted(text));
}

}  // namespace

HttpSession::HttpSession() : curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpSession::write);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(testing_support::kEventBound.count()));
}

HttpSession::~HttpSession() {
    curl_easy_cleanup(curl_);
}

std::string HttpSession::get(const std::string& url) {
    std::string body;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body);
    // A transfer that breaks off or times out drops the part already received, while an HTTP error
    // status still returns its body.
    return curl_easy_perform(curl_) == CURLE_OK ? body : "";
}

bool HttpSession::signIn(const std::string& serverUrl, const std::string& email,
                         const std::string& password) {
    return get(serverUrl + "/api/auth.php?email=" + encrypted(email) +
               "&password=" + encrypted(password))
               .find("\"result\":true") != std::string::npos;
}

double HttpSession::lessonRank(const std::string& serverUrl, int lessonId) {
    rapidjson::Document lesson;
    lesson.Parse(
        get(serverUrl + "/api/teacher/get_lesson.php?id=" + std::to_string(lessonId)).c_str());
    // The object check comes first because HasMember needs an object; an empty or non-JSON body
    // stops here.
    if (!lesson.IsObject() || !lesson.HasMember("completed_rank") ||
        !lesson["completed_rank"].IsNumber()) {
        return -1;
    }
    return lesson["completed_rank"].GetDouble();
}

size_t HttpSession::write(char* data, size_t size, size_t count, void* out) {
    // curl may deliver a body in several pieces, hence the append; returning any other count would
    // make it abort the transfer.
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}
