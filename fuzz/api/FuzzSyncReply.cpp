// Replies of the result sync request.
#include <cstddef>
#include <cstdint>

#include "progress/SynchProgressManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SynchProgressManager::isAcceptance(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
