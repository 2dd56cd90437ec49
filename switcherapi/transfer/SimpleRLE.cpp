#include "SimpleRLE.h"

#include <cstring>

namespace Vyn {
namespace SimpleRLE {

namespace {

const uint8_t kMarker[8] = {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE};

bool IsMarker(const uint8_t* u) { return std::memcmp(u, kMarker, 8) == 0; }
bool SameUnit(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 8) == 0; }

void PutCount(uint8_t* out, uint64_t n)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = uint8_t(n);
        n >>= 8;
    }
}

uint32_t GetCount(const uint8_t* in)
{
    // Big-endian 64-bit; the low 32 bits count.
    return (uint32_t(in[4]) << 24) | (uint32_t(in[5]) << 16) | (uint32_t(in[6]) << 8) | uint32_t(in[7]);
}

} // namespace

bool EncodeData(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced)
{
    const uint32_t units = inBytes / kUnit;
    const uint32_t cap = outBytes / kUnit;
    uint32_t i = 0, o = 0;
    bool fitted = true;
    while (i < units) {
        const uint8_t* v = in + uint64_t(i) * kUnit;
        uint32_t n = 1;
        while (i + n < units && SameUnit(in + uint64_t(i + n) * kUnit, v))
            ++n;
        if (n <= 3 && !IsMarker(v)) {
            if (o + n <= cap) {
                std::memcpy(out + uint64_t(o) * kUnit, v, uint64_t(n) * kUnit);
                o += n;
                i += n;
                continue;
            }
            // Write the part of a short run that fits; a single unit is not split.
            uint32_t k = n > 1 ? cap - o : 0;
            for (uint32_t j = 0; j < k; ++j)
                std::memcpy(out + uint64_t(o + j) * kUnit, v, kUnit);
            o += k;
            i += k;
            fitted = false;
            break;
        }
        if (o + 3 > cap) {
            fitted = false;
            break;
        }
        uint8_t* t = out + uint64_t(o) * kUnit;
        std::memcpy(t, kMarker, 8);
        PutCount(t + 8, n);
        std::memcpy(t + 16, v, 8);
        o += 3;
        i += n;
    }
    consumed = i * kUnit;
    produced = o * kUnit;
    return fitted && i == units;
}

bool EncodeData(const uint64_t* in, uint32_t inBytes, uint64_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced)
{
    return EncodeData(reinterpret_cast<const uint8_t*>(in), inBytes, reinterpret_cast<uint8_t*>(out), outBytes,
                      consumed, produced);
}

bool DecodeData(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced)
{
    const uint32_t units = inBytes / kUnit;
    const uint64_t cap = outBytes / kUnit;
    uint32_t i = 0;
    uint64_t o = 0;
    while (i < units) {
        const uint8_t* u = in + uint64_t(i) * kUnit;
        if (!IsMarker(u)) {
            if (o + 1 > cap)
                break;
            std::memcpy(out + o * kUnit, u, kUnit);
            ++o;
            ++i;
            continue;
        }
        if (units - i < 3)
            break;
        const uint32_t count = GetCount(u + 8);
        if (o + count > cap)
            break;
        for (uint32_t j = 0; j < count; ++j)
            std::memcpy(out + (o + j) * kUnit, u + 16, kUnit);
        o += count;
        i += 3;
    }
    consumed = i * kUnit;
    produced = uint32_t(o * kUnit);
    return i == units;
}

bool DecodeData(const uint64_t* in, uint32_t inBytes, uint64_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced)
{
    return DecodeData(reinterpret_cast<const uint8_t*>(in), inBytes, reinterpret_cast<uint8_t*>(out), outBytes,
                      consumed, produced);
}

void StreamDecoder::Reset(uint8_t* out, uint64_t capacity)
{
    mOut = out;
    mCapacity = out ? capacity : 0;
    mDecoded = 0;
    mOverflow = false;
    mPendingBytes = 0;
}

void StreamDecoder::Write(const uint8_t* unit, uint64_t count)
{
    const uint64_t room = (mCapacity - mDecoded) / kUnit;
    if (count > room) {
        count = room;
        mOverflow = true;
    }
    for (uint64_t j = 0; j < count; ++j)
        std::memcpy(mOut + mDecoded + j * kUnit, unit, kUnit);
    mDecoded += count * kUnit;
    if (mOverflow)
        mDecoded = mCapacity; // the cut run fills the buffer; what does not fit is lost
}

uint32_t StreamDecoder::DecodeUnits(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
    while (n - i >= kUnit && !mOverflow) {
        const uint8_t* u = p + i;
        if (!IsMarker(u)) {
            Write(u, 1);
            i += kUnit;
            continue;
        }
        if (n - i < 3 * kUnit)
            break;
        Write(u + 16, GetCount(u + 8));
        i += 3 * kUnit;
    }
    return i;
}

bool StreamDecoder::Feed(const uint8_t* data, uint32_t length)
{
    if (mOverflow)
        return false;
    if (length && !data)
        return true;
    // Complete an unfinished unit or triple from the front of the new bytes first.
    while (mPendingBytes > 0 && length > 0 && !mOverflow) {
        const uint32_t need = kUnit - mPendingBytes % kUnit;
        uint32_t take = need < length ? need : length;
        std::memcpy(mPending + mPendingBytes, data, take);
        mPendingBytes += take;
        data += take;
        length -= take;
        if (mPendingBytes % kUnit != 0)
            return true; // still short of a unit
        if (!IsMarker(mPending)) {
            Write(mPending, 1);
            mPendingBytes = 0;
        } else if (mPendingBytes == 3 * kUnit) {
            Write(mPending + 16, GetCount(mPending + 8));
            mPendingBytes = 0;
        }
        // A marker with fewer than two more units waits for the next unit.
    }
    if (mOverflow)
        return false;
    uint32_t used = DecodeUnits(data, length);
    uint32_t rest = length - used;
    if (rest > 0 && !mOverflow) {
        std::memcpy(mPending, data + used, rest); // rest < 24
        mPendingBytes = rest;
    }
    return !mOverflow;
}

} // namespace SimpleRLE
} // namespace Vyn
