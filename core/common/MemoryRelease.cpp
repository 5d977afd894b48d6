#include "core/common/MemoryRelease.h"

#include <atomic>
#include <malloc.h>

namespace vorlune::memory {

namespace {
std::atomic<qsizetype> pending{0};
std::atomic<int> trims{0};
} // namespace

void released(qsizetype bytes)
{
    if (bytes <= 0 || pending.fetch_add(bytes) + bytes < trimThreshold)
        return;
    // One caller trims; those releasing meanwhile count towards the next time.
    if (pending.exchange(0) < trimThreshold)
        return;
    ::malloc_trim(0);
    ++trims;
}

void trim()
{
    pending.store(0);
    ::malloc_trim(0);
    ++trims;
}

int trimCount()
{
    return trims.load();
}

void mapLargeBlocksApart()
{
    // Setting the bounds also stops the allocator from moving them.
    ::mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
    ::mallopt(M_TRIM_THRESHOLD, keptFreeBytes);
}

} // namespace vorlune::memory
