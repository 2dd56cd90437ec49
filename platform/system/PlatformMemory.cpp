/*
 * Memory figures come from sysconf and from whichever allocator the build uses, AddressSanitizer's
 * or glibc's; with neither, releasing does nothing and the heap figure is 0.
 */
#include "PlatformMemory.h"

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define IXOR_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IXOR_ASAN_HEAP 1
#endif
#endif

#if defined(IXOR_ASAN_HEAP)
#include <cstddef>
// The sanitizer runtime's allocator interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

uint64_t getMemorySize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying, so a 32-bit long cannot overflow: 4194304 pages of 4096 bytes
    // give 17179869184.
    return uint64_t(pages) * uint64_t(pageSize);
}

void releaseFreeMemory()
{
#if defined(IXOR_ASAN_HEAP)
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}

uint64_t heapBytesInUse()
{
#if defined(IXOR_ASAN_HEAP)
    // The sanitizer's allocator stands in for the C library's.
    return uint64_t(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped outside the arenas and counted separately, so both fields are needed
    // for the total.
    return uint64_t(info.uordblks) + uint64_t(info.hblkhd);
#else
    return 0;
#endif
}

} // namespace Platform
