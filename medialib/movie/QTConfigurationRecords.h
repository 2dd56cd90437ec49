// AVC and HEVC decoder configuration records ('avcC', 'hvcC'): built from raw parameter-set NAL
// units, and taken apart again. The deserialisers read outside data and throw on any record
// that runs out of bytes or carries what they do not know.
#pragma once

#include "QTSampleDescriptions.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace VynQTMovie {

// Throws std::invalid_argument when the data ends inside the code; bitPosition may already have
// moved by then.
uint32_t readUnsignedExpgolomb(const void* data, unsigned long size, unsigned long& bitPosition);
// Accepts counts from 0 to 64, where 0 returns 0 and moves nothing.
uint64_t readBits(const void* data, unsigned long size, unsigned long& bitPosition, int count);
// The caller starts with partialByte 0 and bitsFree 8 and passes the same two variables to each
// call. Bits short of a full byte are not in out yet.
void pushBits(std::vector<unsigned char>& out, unsigned char& partialByte, int& bitsFree, int count,
              unsigned long long value);
void insert16BitSizedNalu(std::vector<unsigned char>& out, const unsigned char* nal, unsigned long size);
std::vector<unsigned char> read16BitSizedNalu(ByteStreamReader& reader);

// Stores pointers, not copies: appended NAL units must stay alive and unchanged until the last
// serialise() call. Units are given with their NAL header byte but without start code or length
// prefix.
class AVCConfigurationRecordSerialiser {
public:
    // nalLengthSize is the width in bytes of the length before each NAL unit in the samples. It is
    // kept minus one, as the record stores it in two bits.
    explicit AVCConfigurationRecordSerialiser(unsigned char nalLengthSize) : mLengthSizeMinusOne(nalLengthSize - 1) {}
    size_t appendSPSNal(const void* data, unsigned long size);
    size_t appendPPSNal(const void* data, unsigned long size);
    size_t appendSPSExtNal(const void* data, unsigned long size);
    // More entries than the record's count fields hold are refused with std::invalid_argument.
    std::vector<unsigned char> serialise() const;

private:
    using Nal = std::pair<const unsigned char*, unsigned long>;
    unsigned char mLengthSizeMinusOne;
    std::vector<Nal> mSps, mPps, mSpsExt;
};

// SPS fields as decoded. Chroma format and bit depths keep their full Exp-Golomb value here and
// are cut to record width only in serialise().
struct HEVCSpsSummary {
    uint8_t profileSpace = 0;
    bool tierFlag = false;
    uint8_t profileIdc = 0;
    uint32_t compatibilityFlags = 0;
    // Only the low 48 bits are used.
    uint64_t constraintFlags = 0;
    uint8_t levelIdc = 0;
    uint32_t chromaFormatIdc = 0;
    // An offset from 8, so 2 means 10-bit luma.
    uint32_t bitDepthLumaMinus8 = 0;
    uint32_t bitDepthChromaMinus8 = 0;
    bool temporalIdNesting = false;
};

// Borrows the appended units in the same way as the AVC class. serialise() needs exactly one SPS.
class HEVCConfigurationRecordSerialiser {
public:
    explicit HEVCConfigurationRecordSerialiser(unsigned char nalLengthSize) : mLengthSizeMinusOne(nalLengthSize - 1) {}
    size_t appendVPSNal(const void* data, unsigned long size);
    size_t appendSPSNal(const void* data, unsigned long size);
    size_t appendPPSNal(const void* data, unsigned long size);
    // A record without VPS or PPS is refused with std::runtime_error.
    std::vector<unsigned char> serialise() const;
    // Expects the bytes after the two-byte NAL header with emulation prevention bytes still
    // present, as it removes them itself. Truncated data throws std::invalid_argument.
    static HEVCSpsSummary readSps(const unsigned char* rbspAfterHeader, unsigned long size);

private:
    using Nal = std::pair<const unsigned char*, unsigned long>;
    unsigned char mLengthSizeMinusOne;
    std::vector<Nal> mVps, mSps, mPps;
};

// Owns copies of the units it finds. deserialise() adds to the lists without clearing them, so use
// a new object for each record.
class AVCConfigurationRecordDeserialiser {
public:
    void deserialise(std::vector<unsigned char> record);
    unsigned getLengthSize() const { return mLengthSize; }
    const std::vector<std::vector<unsigned char>>& getSPSNals() const { return mSps; }
    const std::vector<std::vector<unsigned char>>& getPPSNals() const { return mPps; }
    const std::vector<std::vector<unsigned char>>& getSPSExtNals() const { return mSpsExt; }

private:
    // Stays 0 until a record's length field has been read, then lies between 1 and 4.
    unsigned mLengthSize = 0;
    std::vector<std::vector<unsigned char>> mSps, mPps, mSpsExt;
};

class HEVCConfigurationRecordDeserialiser {
public:
    void deserialise(std::vector<unsigned char> record);
    unsigned getLengthSize() const { return mLengthSize; }
    const std::vector<std::vector<unsigned char>>& getVPSNals() const { return mVps; }
    const std::vector<std::vector<unsigned char>>& getSPSNals() const { return mSps; }
    const std::vector<std::vector<unsigned char>>& getPPSNals() const { return mPps; }
    const std::vector<std::vector<unsigned char>>& getSEINals() const { return mSei; }

private:
    unsigned mLengthSize = 0;
    // mSei takes both prefix (39) and suffix (40) SEI units; the unit's own header still tells
    // them apart.
    std::vector<std::vector<unsigned char>> mVps, mSps, mPps, mSei;
};

} // namespace VynQTMovie
