#include "BlockQueue.h"

#include <algorithm>
#include <cstring>

BlockQueue::BlockQueue(unsigned capacity)
    : capacity_(std::max(2u, capacity))
    , ring_(new unsigned char[capacity_])
    , wrap_(capacity_)
{
}

unsigned short BlockQueue::recordAt(unsigned offset) const
{
    unsigned short length;
    std::memcpy(&length, ring_.get() + offset, sizeof length);
    return length;
}

// A zero length, or fewer than 2 bytes before the end, sends the reader back to offset 0; so
// does reaching the writer's last wrap. Only above the write offset: below it the writer has not
// wrapped, and a zero length there is no marker but a broken record.
bool BlockQueue::isWrapAt(unsigned offset) const
{
    return offset > write_ && (capacity_ - offset < 2 || offset >= wrap_ || recordAt(offset) == 0);
}

// The record at offset holds a block and ends within what was written: at the write offset
// below it, or at the writer's last wrap above it.
bool BlockQueue::isRecordAt(unsigned offset) const
{
    const unsigned record = recordAt(offset);
    const unsigned end = offset < write_ ? write_ : wrap_;
    return record >= 3 && record <= end - offset;
}

void BlockQueue::store(const unsigned char* data, unsigned short length)
{
    const unsigned short record = static_cast<unsigned short>(length + 2);
    std::memcpy(ring_.get() + write_, &record, sizeof record);
    std::memcpy(ring_.get() + write_ + 2, data, length);
    write_ += record;
}

bool BlockQueue::push(const unsigned char* data, unsigned short length)
{
    if (length == 0 || length > 65533 || !data)
        return false;
    const unsigned record = length + 2u;
    if (write_ >= read_) {
        const unsigned left = capacity_ - write_;
        if (record < left) {
            store(data, length);
            return true;
        }
        if (record < read_) {
            std::memset(ring_.get() + write_, 0, std::min(left, 2u));
            wrap_ = write_;
            write_ = 0;
            store(data, length);
            return true;
        }
        return false;
    }
    if (record < read_ - write_) {
        store(data, length);
        return true;
    }
    return false;
}

bool BlockQueue::peekInfo(unsigned& offset, unsigned short& length) const
{
    if (empty())
        return false;
    if (isWrapAt(offset))
        offset = 0;
    length = recordAt(offset);
    return true;
}

bool BlockQueue::peek(unsigned char*& data, unsigned short& length)
{
    unsigned offset = read_;
    unsigned short record = 0;
    if (!peekInfo(offset, record) || !isRecordAt(offset))
        return false;
    data = ring_.get() + offset + 2;
    length = static_cast<unsigned short>(record - 2);
    return true;
}

bool BlockQueue::pop()
{
    if (empty())
        return false;
    if (isWrapAt(read_)) {
        if (write_ == 0)
            return false;
        read_ = 0;
    }
    if (!isRecordAt(read_)) {
        read_ = write_;
        return true;
    }
    read_ += recordAt(read_);
    if (read_ != write_ && isWrapAt(read_))
        read_ = 0;
    return true;
}
