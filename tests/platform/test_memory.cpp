// The physical memory size agrees with the kernel's own count.
#include "PlatformMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

TEST(PlatformMemory, SizeIsWholePagesAndMatchesMeminfo)
{
    const uint64_t size = Platform::getMemorySize();
    ASSERT_GT(size, 0u);
    EXPECT_EQ(size % uint64_t(sysconf(_SC_PAGESIZE)), 0u);
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    meminfo >> key >> kib;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(size / 1024, kib);
}
