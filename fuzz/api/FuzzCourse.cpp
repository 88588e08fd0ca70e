// Course documents: "blocks", "config" and "user", as the course reply reads them.
#include <cstddef>
#include <cstdint>

#include "api/ApiManager.h"
#include "api/JsonRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    if (!api_json::parseDocument(reinterpret_cast<const char*>(data), size, document)) {
        return 0;
    }
    // The blocks go in whatever their JSON type is, while config and user below must be objects to
    // be parsed.
    if (const auto* blocks = api_json::member(document, "blocks")) {
        const auto course = ApiManager::parseCourseInfo(*blocks, "key");
        for (const auto& block : course.blocks) {
            for (const auto& lesson : block.lessons) {
                // The flags add up as 0 or 1 each, so a lesson marked both lesson and test gives 2
                // and traps. A lesson with no flag gives 0 and passes.
                if (lesson.isLesson + lesson.isTest + lesson.isExam > 1) {
                    __builtin_trap();
                }
            }
        }
    }
    if (const auto* config = api_json::member(document, "config"); config && config->IsObject()) {
        ApiManager::parseTeacherConfig(*config);
        api_json::compactJson(*config);
    }
    if (const auto* user = api_json::member(document, "user"); user && user->IsObject()) {
        ApiManager::parseTeacherUserInfo(*user);
        api_json::compactJson(*user);
    }
    return 0;
}
