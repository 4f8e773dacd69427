#include "platform/files/MemoryRelease.h"

#include <malloc.h>

namespace qw::files {

void keepLargeBuffersApart()
{
    // A fixed threshold also stops the allocator from raising it after each large free, which
    // would move page-sized bitmaps into its pools.
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
}

void releaseFreedMemory()
{
    ::malloc_trim(0);
}

}  // namespace qw::files
