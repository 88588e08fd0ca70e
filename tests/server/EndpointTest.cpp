/*
 * Helpers for the endpoint tests: they send requests through the fixture's client and turn replies
 * into JSON documents that the caller owns.
 */
#include "EndpointTest.h"

#include "server/core/ContentStore.h"

namespace server_testing {

rapidjson::Document EndpointTest::json(const HttpReply& reply) {
    rapidjson::Document document;
    document.Parse(reply.body);
    if (document.HasParseError()) {
        ADD_FAILURE() << "not JSON: " << reply.body;
        document.SetNull();
    }
    return document;
}

HttpReply EndpointTest::login(const std::string& email, const std::string& password) {
    return get("/api/auth.php" + statsString() + "&email=" + encryptedQueryValue(email) +
               "&password=" + encryptedQueryValue(password));
}

rapidjson::Document EndpointTest::lessonEntry(const std::string& key, int lessonId) {
    rapidjson::Document level = getJson("/api/teacher/get_level.php?level=" + key);
    rapidjson::Document entry(rapidjson::kObjectType);
    server::forEachLessonEntry(level, [&](rapidjson::Value& candidate) {
        if (server::jsonId(candidate, "lesson_id") == lessonId) {
            // A deep copy into the result's own allocator, since `level` and its memory are gone
            // on return. If several entries had the id, the last one visited would win.
            entry.CopyFrom(candidate, entry.GetAllocator());
        }
    });
    return entry;
}

}  // namespace server_testing
