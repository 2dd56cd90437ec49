#include "RLCodec.h"

#include <cstring>

namespace {

// Whether the unit of `size` bytes is one pattern of `pattern` bytes repeated.
bool IsPattern(const uint8_t* unit, uint32_t size, uint32_t pattern)
{
    for (uint32_t i = pattern; i < size; ++i)
        if (unit[i] != unit[i % pattern])
            return false;
    return true;
}

// Consecutive units of `size` bytes equal to the first, at most `limit`.
uint32_t CountUnits(const uint8_t* p, uint32_t left, uint32_t size, uint32_t limit)
{
    uint32_t n = 1;
    while (n < limit && uint64_t(n + 1) * size <= left && std::memcmp(p, p + uint64_t(n) * size, size) == 0)
        ++n;
    return n;
}

} // namespace

void RLEncode::FlushLiteral(const uint8_t* start, uint32_t count)
{
    if (count == 0)
        return;
    const bool b1 = (count >> 5) != 0;
    const bool b2 = (count >> 12) != 0;
    Byte(uint8_t(((count & 0x1F) << 2) | (b1 ? 0x80 : 0)));
    if (b1)
        Byte(uint8_t(((count >> 5) & 0x7F) | (b2 ? 0x80 : 0)));
    if (b2)
        Byte(uint8_t(count >> 12));
    for (uint32_t i = 0; i < count; ++i)
        Byte(start[i]);
}

void RLEncode::EmitRepeat(uint32_t exponent, uint32_t count, const uint8_t* unit)
{
    const bool b1 = (count >> 3) != 0;
    const bool b2 = (count >> 10) != 0;
    Byte(uint8_t(1 | (exponent << 2) | ((count & 7) << 4) | (b1 ? 0x80 : 0)));
    if (b1)
        Byte(uint8_t(((count >> 3) & 0x7F) | (b2 ? 0x80 : 0)));
    if (b2)
        Byte(uint8_t(count >> 10));
    for (uint32_t i = 0; i < (1u << exponent); ++i)
        Byte(unit[i]);
}

void RLEncode::EncodeData(const uint8_t* bytes, uint32_t length)
{
    if (!mDelegate || (!bytes && length))
        return;
    uint32_t pos = 0;
    uint32_t literalStart = 0, literalCount = 0;
    while (pos < length) {
        const uint32_t left = length - pos;
        const uint8_t* p = bytes + pos;
        uint32_t exponent = 0, count = 0;
        // Units of 8, 4 and 2 bytes with at least 16, 8 and 4 bytes left.
        for (uint32_t e = 3; e >= 1 && count == 0; --e) {
            const uint32_t size = 1u << e;
            if (left < 2 * size)
                continue;
            uint32_t n = CountUnits(p, left, size, kMaxRepeat);
            if (n < 2)
                continue;
            exponent = e;
            count = n;
            // A unit that is itself a shorter pattern is measured again in that pattern.
            for (uint32_t s = 0; s < e; ++s) {
                const uint32_t small = 1u << s;
                if (!IsPattern(p, size, small))
                    continue;
                uint32_t m = CountUnits(p, left, small, kMaxRepeat + 1);
                if (m <= kMaxRepeat) {
                    exponent = s;
                    count = m;
                    break;
                }
            }
        }
        if (count == 0) {
            uint32_t n = CountUnits(p, left, 1, kMaxRepeat);
            if (n >= 3) {
                exponent = 0;
                count = n;
            }
        }
        if (count == 0) {
            if (literalCount == 0)
                literalStart = pos;
            ++literalCount;
            ++pos;
            if (literalCount == kMaxLiteral) {
                FlushLiteral(bytes + literalStart, literalCount);
                literalCount = 0;
            }
            continue;
        }
        FlushLiteral(bytes + literalStart, literalCount);
        literalCount = 0;
        EmitRepeat(exponent, count, p);
        pos += count << exponent;
    }
    FlushLiteral(bytes + literalStart, literalCount);
}

void RLDecode::Reset(uint8_t* buffer, uint32_t capacity)
{
    mBuffer = buffer;
    mCapacity = buffer ? capacity : 0;
    mWritten = 0;
    mState = State::Header0;
    mLiteralLeft = mRepeatCount = mUnitSize = mUnitBytes = 0;
}

bool RLDecode::ProcessBytes(const uint8_t* data, uint32_t length)
{
    if (length && !data)
        return false;
    for (uint32_t i = 0; i < length; ++i)
        if (!ProcessByte(data[i]))
            return false;
    return true;
}

bool RLDecode::StartBlock()
{
    const uint32_t kind = mHeader[0] & 3;
    if (kind > 1)
        return false;
    if (kind == 0) {
        uint32_t count = (mHeader[0] >> 2) & 0x1F;
        count |= uint32_t(mHeader[1] & 0x7F) << 5;
        count |= uint32_t(mHeader[2]) << 12;
        if (count == 0 || !CanFitBytes(count))
            return false;
        mLiteralLeft = count;
        mState = State::Literal;
        return true;
    }
    uint32_t count = (mHeader[0] >> 4) & 7;
    count |= uint32_t(mHeader[1] & 0x7F) << 3;
    count |= uint32_t(mHeader[2]) << 10;
    mUnitSize = 1u << ((mHeader[0] >> 2) & 3);
    if (uint64_t(count) * mUnitSize > uint64_t(mCapacity - mWritten))
        return false;
    mRepeatCount = count;
    mUnitBytes = 0;
    mState = State::Unit;
    return true;
}

bool RLDecode::ProcessByte(uint8_t byte)
{
    switch (mState) {
    case State::Refused:
        return false;
    case State::Header0:
        mHeader[0] = byte;
        mHeader[1] = mHeader[2] = 0;
        if (byte & 0x80) {
            mState = State::Header1;
            return true;
        }
        break;
    case State::Header1:
        mHeader[1] = byte;
        if (byte & 0x80) {
            mState = State::Header2;
            return true;
        }
        break;
    case State::Header2:
        mHeader[2] = byte;
        break;
    case State::Literal:
        mBuffer[mWritten++] = byte;
        if (--mLiteralLeft == 0)
            mState = State::Header0;
        return true;
    case State::Unit:
        mUnit[mUnitBytes++] = byte;
        if (mUnitBytes == mUnitSize) {
            for (uint32_t i = 0; i < mRepeatCount; ++i) {
                std::memcpy(mBuffer + mWritten, mUnit, mUnitSize);
                mWritten += mUnitSize;
            }
            mState = State::Header0;
        }
        return true;
    }
    // A header is complete.
    if (!StartBlock()) {
        mState = State::Refused;
        return false;
    }
    return true;
}
