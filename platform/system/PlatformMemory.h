// The machine's physical memory, and what the process's heap holds.
#pragma once

#include <cstdint>

namespace Platform {

// Physical pages times the page size in bytes; 0 when either cannot be read.
uint64_t getMemorySize();

// Hands the heap's free pages back to the system, so memory a large structure took is given back
// once it is freed, not only kept for later allocations.
void releaseFreeMemory();

// Bytes the heap has handed out and not had back (all threads' arenas); 0 when it cannot tell.
uint64_t heapBytesInUse();

} // namespace Platform
