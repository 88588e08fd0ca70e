#pragma once

#include <curl/curl.h>

#include <string>

// GETs URLs with a cookie jar shared by every call of the object, as the app's own session
// would: a sign-in through it makes the later calls the learner's.
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The body, "" on failure.
    std::string get(const std::string& url);
    // Signs in with e-mail and password as the app does (both encrypted in the query); true
    // when the server answered with a session.
    bool signIn(const std::string& serverUrl, const std::string& email,
                const std::string& password);
    // The completed_rank of a lesson's document as this session's learner gets it; -1 when it
    // has none or the server does not answer.
    double lessonRank(const std::string& serverUrl, int lessonId);

private:
    static size_t write(char* data, size_t size, size_t count, void* out);
    CURL* curl_;
};
