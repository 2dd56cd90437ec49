// The machine's physical memory.
#pragma once

#include <cstdint>

namespace Platform {

// Physical pages times the page size in bytes; 0 when either cannot be read.
uint64_t getMemorySize();

} // namespace Platform
