// Lesson documents with their knowledges, exercise items (big-text tests included) and words.
#include <cstddef>
#include <cstdint>

#include "api/ApiManager.h"
#include "api/JsonRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    if (!api_json::parseDocument(reinterpret_cast<const char*>(data), size, document) ||
        !document.IsObject()) {
        return 0;
    }
    const auto lesson = ApiManager::parseLesson(document);
    for (const auto& knowledge : lesson.knowledges) {
        if (knowledge.id == -1) {
            __builtin_trap();
        }
        for (const auto& test : knowledge.tests) {
            if (test.id == -1) {
                __builtin_trap();
            }
            // Every item is compact JSON that parses again.
            rapidjson::Document item;
            if (!test.data.empty() && !api_json::parseDocument(test.data, item)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
