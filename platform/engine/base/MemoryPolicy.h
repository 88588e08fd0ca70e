#pragma once

namespace engine {

// How the C library's allocator treats large blocks; a program calls this once at the start
// of `main`, before it starts any thread.
//
// Pictures, video frames and decoder buffers are large and short-lived, and they are made on
// many threads (the playback layer starts its own for every pipeline). glibc raises its mmap
// threshold each time such a block is freed, so that later ones are cut from the heap of
// whichever thread asks, and the space they leave stays resident: a long session grows by
// megabytes with every video opened although nothing is held. A fixed threshold keeps every
// block of 128 KiB or more in a mapping of its own, given back to the system when freed.
// Elsewhere (another C library, a sanitizer's allocator) this does nothing.
void applyMemoryPolicy();

}  // namespace engine
