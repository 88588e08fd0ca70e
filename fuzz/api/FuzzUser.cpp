// User objects, as the course reply and the cached "user_data.json" hold them.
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
    ApiManager::parseTeacherUserInfo(document);
    // What is written back to the cache reads back as an object.
    rapidjson::Document again;
    if (!api_json::parseDocument(api_json::compactJson(document), again) || !again.IsObject()) {
        __builtin_trap();
    }
    return 0;
}
