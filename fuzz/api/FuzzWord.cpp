// Dictionary word documents.
#include <cstddef>
#include <cstdint>

#include "api/ApiManager.h"
#include "api/JsonRead.h"

// Checks no property of the parsed word: an input fails only by crashing the parser or tripping a
// sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    if (api_json::parseDocument(reinterpret_cast<const char*>(data), size, document) &&
        document.IsObject()) {
        ApiManager::parseKnowledgeWord(document);
    }
    return 0;
}
