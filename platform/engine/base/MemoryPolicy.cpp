#include "engine/base/MemoryPolicy.h"

#include <cstdlib>  // defines __GLIBC__ with glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void applyMemoryPolicy() {
#if defined(__GLIBC__)
    // Setting the threshold also stops glibc from moving it (and the trim threshold) later.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace engine
