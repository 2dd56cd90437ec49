// A fixed-capacity ring of variable-length byte blocks, one producer side and one consumer side
// (the caller provides the locking). Blocks are stored once and read in place.
#pragma once

#include <memory>

class BlockQueue {
public:
    // Allocates the ring (at least 2 bytes).
    explicit BlockQueue(unsigned capacity);

    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    // Appends one block of 1 to 65533 bytes; false for an empty or longer block, or when it does
    // not fit.
    bool push(const unsigned char* data, unsigned short length);
    // The oldest block, in place, without removing it; false when empty, or when its stored
    // length no longer fits the bytes written (something wrote past a block).
    bool peek(unsigned char*& data, unsigned short& length);
    // Removes the oldest block; false when empty. A block whose stored length does not fit the
    // bytes written takes everything still queued with it, so the reader never strays.
    bool pop();
    bool empty() const { return read_ == write_; }
    // The stored record length at offset, following a wrap marker there to offset 0 (and
    // updating offset); false when empty.
    bool peekInfo(unsigned& offset, unsigned short& length) const;

    unsigned capacity() const { return capacity_; }
    unsigned readOffset() const { return read_; }
    unsigned writeOffset() const { return write_; }

private:
    unsigned short recordAt(unsigned offset) const;
    bool isWrapAt(unsigned offset) const;
    bool isRecordAt(unsigned offset) const;
    void store(const unsigned char* data, unsigned short length);

    unsigned capacity_;
    std::unique_ptr<unsigned char[]> ring_;
    unsigned read_ = 0;
    unsigned write_ = 0;
    unsigned wrap_; // where the writer last went back to offset 0
};
