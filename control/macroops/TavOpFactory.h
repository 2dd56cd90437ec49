// The per-operation steps behind TavOpWrapperParse and TavOpWrapperCreate, as templates over
// an operation's raw record class and typed wrapper.
#pragma once

#include <cstdlib>
#include <new>

#include "TavOpWrapper.h"

// New records are zero-filled, so no stale heap bytes ever go out inside a macro.
inline void* TavOpAllocRecord(size_t size) { return std::calloc(1, size); }

// Wraps a received record of recordSize bytes (its own size field) when that is exactly the
// size its operation calls for; null otherwise, leaving the record to the caller.
template <class Raw, class Wrapper>
TavOpWrapper* TavOpAllocateAs(unsigned short recordSize, void* record, bool /*flag*/)
{
    const uint16_t expected = Raw::GetReceivedSize(static_cast<const unsigned char*>(record), recordSize);
    if (expected == 0 || expected != recordSize)
        return nullptr;
    return new Wrapper(static_cast<Raw*>(record));
}

// Allocates, initialises and wraps a new record. A failed wrapper allocation frees the record
// before the failure goes on to the caller.
template <class Raw, class Wrapper>
TavOpWrapper* TavOpCreateAs(unsigned count, const uint16_t* lengths, void* (*allocRecord)(size_t) = TavOpAllocRecord)
{
    const uint16_t size = Raw::GetCreateSizeByArray(count, lengths);
    if (size == 0)
        return nullptr;
    void* block = allocRecord(size);
    if (!block)
        return nullptr;
    Raw* record = static_cast<Raw*>(block);
    record->InitialiseByArray(count, lengths);
    try {
        return new Wrapper(record);
    } catch (...) {
        std::free(block);
        throw;
    }
}
