// Server configuration objects, whose values may use the param(...) rules.
#include <cstddef>
#include <cstdint>

#include "api/ApiManager.h"
#include "api/JsonRead.h"
#include "api/ParametersManager.h"

// The rule reader gets the raw bytes, malformed or not; the config parser gets them only as a JSON
// object. Return values are ignored, so only a crash counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParametersManager::getParameterValueForVersion(text, "2.5.1");
    rapidjson::Document document;
    if (api_json::parseDocument(text, document) && document.IsObject()) {
        ApiManager::parseTeacherConfig(document);
    }
    return 0;
}
