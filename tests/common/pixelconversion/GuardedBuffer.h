// Test memory whose last byte is followed by an inaccessible page, so a converter that reads or
// writes past the end of a row faults at once.
#pragma once

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes)
    {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        const size_t dataPages = (bytes + page_ - 1) / page_ + 1;
        mapLen_ = (dataPages + 1) * page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, mapLen_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(MAP_FAILED, static_cast<void*>(base_));
        mprotect(base_ + dataPages * page_, page_, PROT_NONE);
        data_ = base_ + dataPages * page_ - bytes;
    }
    ~GuardedBuffer() { munmap(base_, mapLen_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    uint8_t* data() { return data_; }

private:
    size_t page_ = 0, mapLen_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};
