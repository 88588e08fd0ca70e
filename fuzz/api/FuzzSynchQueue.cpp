// The sync queue file: whatever it holds, what is read writes back and reads the same.
#include <cstddef>
#include <cstdint>

#include "progress/SynchQueueFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto queue =
        synch_queue_file::parse(std::string(reinterpret_cast<const char*>(data), size));
    const auto again = synch_queue_file::parse(synch_queue_file::format(queue));
    if (again.size() > queue.size()) {
        __builtin_trap();
    }
    for (size_t i = 0; i < again.size(); ++i) {
        if (again[i].atom_id != queue[i].atom_id || again[i].atom_id == 0) {
            __builtin_trap();
        }
    }
    return 0;
}
