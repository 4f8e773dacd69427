// Giving memory the process freed back to the system. The allocator keeps freed memory in
// per-thread pools for reuse; after a plan set is closed, most of what its reading, rendering and
// recognition threads held would otherwise stay resident until the process ends.
#pragma once

namespace qw::files {

// Buffers from this size up get memory of their own from the system, given back as soon as they
// are freed: page bitmaps and file buffers never stay behind in the allocator's pools.
inline constexpr int kOwnMappingFrom = 1024 * 1024;

// Sets the allocator to the above for the whole process. Call once, early, on the main thread.
void keepLargeBuffersApart();

// Returns free heap pages of every allocator pool to the system. Any thread; takes each pool's
// lock in turn, so it is best called away from the main thread.
void releaseFreedMemory();

}  // namespace qw::files
