#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "ServerTestSupport.h"

namespace server_testing {

// A fresh course and database, the server on a thread, and one client (one cookie jar).
class EndpointTest : public ::testing::Test {
protected:
    std::string url(const std::string& pathAndQuery) const { return server_.url() + pathAndQuery; }
    HttpReply get(const std::string& pathAndQuery) { return http_.get(url(pathAndQuery)); }

    // The body as JSON; a parse failure fails the test and gives null.
    static rapidjson::Document json(const HttpReply& reply);
    rapidjson::Document getJson(const std::string& pathAndQuery) { return json(get(pathAndQuery)); }

    // E-mail login as the app sends it.
    HttpReply login(const std::string& email, const std::string& password);
    // The lesson entry `lessonId` of course `key`, as a copy ("{}" when missing).
    rapidjson::Document lessonEntry(const std::string& key, int lessonId);

    CourseFixture course_;
    RunningServer server_{course_};
    HttpClient http_;
};

}  // namespace server_testing
