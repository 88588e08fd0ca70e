// Course-list documents: an array of course previews.
#include <cstddef>
#include <cstdint>

#include "api/ApiManager.h"
#include "api/JsonRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    if (api_json::parseDocument(reinterpret_cast<const char*>(data), size, document)) {
        // The document may be any JSON type here. Each preview that comes out must have a key and
        // a progress of at most 100; 101 traps.
        for (const auto& preview : ApiManager::parseCourseList(document)) {
            if (preview.key.empty() || preview.progress > 100) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
