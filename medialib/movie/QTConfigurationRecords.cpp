/*
 * Builds and parses the 'avcC' and 'hvcC' records bit by bit and byte by byte. For writing, the
 * append calls collect pointers to NAL units, and serialise() checks them, decodes format fields
 * from the first SPS where the record needs them, then emits a fixed header followed by
 * length-prefixed units. The AVC side writes whole bytes, while the HEVC side packs fields through
 * pushBits, whose pending byte must be complete before a unit is copied in. For reading, one
 * ByteStreamReader runs through the record front to back, so unwanted fields must still be
 * consumed in order.
 */
#include "QTConfigurationRecords.h"

#include <stdexcept>

namespace VynQTMovie {

namespace {

// Removes emulation prevention bytes: a 03 after two zero bytes is dropped, so 00 00 03 01 becomes
// 00 00 01. SPS field offsets are counted without these bytes, so bit parsing has to run on this
// result and not on the raw unit.
std::vector<unsigned char> unescape(const unsigned char* p, unsigned long n)
{
    std::vector<unsigned char> out;
    out.reserve(n);
    int zeros = 0;
    for (unsigned long i = 0; i < n; ++i) {
        if (zeros >= 2 && p[i] == 0x03) {
            // The zero run restarts here, so in 00 00 03 00 00 03 both 03 bytes go, while a 03
            // directly after a dropped one is kept.
            zeros = 0;
            continue;
        }
        zeros = p[i] == 0 ? zeros + 1 : 0;
        out.push_back(p[i]);
    }
    return out;
}

// The AVC writer and reader both use this list to decide whether the record ends with chroma, bit
// depth and SPS extension fields, so a change here alters both directions.
bool highProfile(unsigned p) { return p == 100 || p == 110 || p == 122 || p == 144; }

} // namespace

// Reads the most significant bit first and moves pos past the bits taken. For the byte A5
// (10100101) with pos 2 and count 3, the bits 100 give 4 and pos becomes 5.
uint64_t readBits(const void* data, unsigned long size, unsigned long& pos, int count)
{
    // Testing pos against the end first keeps the subtraction from wrapping to a huge unsigned
    // value. Nothing has been read yet, so a refused call leaves pos unchanged.
    if (count < 0 || count > 64 || pos > size * 8 || size * 8 - pos < unsigned(count))
        throw std::invalid_argument("Invalid buffer length");
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t v = 0;
    for (int i = 0; i < count; ++i, ++pos)
        v = (v << 1) | ((p[pos >> 3] >> (7 - (pos & 7))) & 1);
    return v;
}

// Counts zeros up to the first 1 bit, then reads as many suffix bits. For 00101 there are two
// zeros and the suffix 01, so the result is 4 - 1 + 1 = 4; a lone 1 bit gives 0.
uint32_t readUnsignedExpgolomb(const void* data, unsigned long size, unsigned long& pos)
{
    int zeros = 0;
    while (readBits(data, size, pos, 1) == 0) {
        // With at most 31 zeros the largest result is 2^32 - 2, which still fits the return type.
        if (++zeros > 31)
            throw std::invalid_argument("Too many preceding zeros");
    }
    uint64_t suffix = zeros ? readBits(data, size, pos, zeros) : 0;
    return uint32_t((uint64_t(1) << zeros) - 1 + suffix);
}

// Shifts bits in from the right, highest first, and emits a byte when eight have gathered. Pushing
// 1 in 2 bits, 0 in 1 bit and 2 in 5 bits gives 01000010, so 0x42 is appended.
void pushBits(std::vector<unsigned char>& out, unsigned char& partial, int& bitsFree, int count,
              unsigned long long value)
{
    // A shift by 64 would be undefined for a 64-bit value, hence the count test before it. A value
    // too wide for its field throws instead of losing its high bits.
    if (count < 64 && (value >> count) != 0)
        throw std::invalid_argument("H26x: pushBits data too large");
    for (int i = count - 1; i >= 0; --i) {
        partial = (unsigned char)((partial << 1) | ((value >> i) & 1));
        if (--bitsFree == 0) {
            out.push_back(partial);
            partial = 0;
            bitsFree = 8;
        }
    }
}

// Only the low 16 bits of size reach the prefix, while all size bytes are copied. Callers
// therefore have to refuse units above 0xFFFF first, as both serialise() methods do.
void insert16BitSizedNalu(std::vector<unsigned char>& out, const unsigned char* nal, unsigned long size)
{
    out.push_back((unsigned char)((size >> 8) & 0xFF));
    out.push_back((unsigned char)(size & 0xFF));
    out.insert(out.end(), nal, nal + size);
}

std::vector<unsigned char> read16BitSizedNalu(ByteStreamReader& r)
{
    size_t n = size_t(r.readByte()) << 8;
    n |= r.readByte();
    // A zero length yields an empty unit and leaves the reader just after the prefix.
    return n ? r.readBytes(n) : std::vector<unsigned char>();
}

// Returns the new number of stored units, so the first call gives 1.
size_t AVCConfigurationRecordSerialiser::appendSPSNal(const void* d, unsigned long n)
{
    if (mSps.size() >= 32)
        throw std::invalid_argument("Number of sequence parameter sets exceeded");
    mSps.emplace_back(static_cast<const unsigned char*>(d), n);
    return mSps.size();
}

size_t AVCConfigurationRecordSerialiser::appendPPSNal(const void* d, unsigned long n)
{
    if (mPps.size() >= 256)
        throw std::invalid_argument("Number of picture parameter sets exceeded");
    mPps.emplace_back(static_cast<const unsigned char*>(d), n);
    return mPps.size();
}

size_t AVCConfigurationRecordSerialiser::appendSPSExtNal(const void* d, unsigned long n)
{
    if (mSpsExt.size() >= 256)
        throw std::invalid_argument("Number of sequence parameter set extensions exceeded");
    mSpsExt.emplace_back(static_cast<const unsigned char*>(d), n);
    return mSpsExt.size();
}

std::vector<unsigned char> AVCConfigurationRecordSerialiser::serialise() const
{
    if (mSps.empty())
        throw std::invalid_argument("No SPS provided");
    const Nal& first = mSps.front();
    // Bytes 1 to 3 of the first SPS are copied into the record header, so at least four bytes must
    // exist.
    if (first.second <= 3)
        throw std::invalid_argument("Invalid SPS NAL length");
    // The count fields hold 31 SPSs and 255 PPSs or extensions.
    if (mSps.size() > 31 || mPps.size() > 255 || mSpsExt.size() > 255)
        throw std::invalid_argument("Too many parameter sets for the configuration record");
    for (const auto* list : {&mSps, &mPps, &mSpsExt})
        for (const Nal& n : *list)
            if (n.second > 0xFFFF)
                throw std::invalid_argument("Parameter set too long for the configuration record");
    const unsigned profile = first.first[1];
    uint32_t chroma = 1, lumaDepth = 0, chromaDepth = 0;
    if (highProfile(profile)) {
        try {
            std::vector<unsigned char> rbsp = unescape(first.first, first.second);
            // Bit 32 is the first one after the NAL header byte and the profile, constraint and
            // level bytes. The parameter set id follows and is read only to get past it.
            unsigned long pos = 32;
            readUnsignedExpgolomb(rbsp.data(), rbsp.size(), pos);
            chroma = readUnsignedExpgolomb(rbsp.data(), rbsp.size(), pos);
            // Chroma format 3 (4:4:4) has one extra flag, the separate colour plane flag; leaving
            // it unread would shift both bit depths.
            if (chroma == 3)
                readBits(rbsp.data(), rbsp.size(), pos, 1);
            lumaDepth = readUnsignedExpgolomb(rbsp.data(), rbsp.size(), pos);
            chromaDepth = readUnsignedExpgolomb(rbsp.data(), rbsp.size(), pos);
        } catch (const std::invalid_argument&) {
            // A truncated SPS and an overlong Exp-Golomb code are both reported to the caller as
            // this one error.
            throw std::invalid_argument("Invalid SPS NAL length");
        }
    }
    std::vector<unsigned char> out;
    out.push_back(1);
    out.push_back(first.first[1]);
    out.push_back(first.first[2]);
    out.push_back(first.first[3]);
    // The bits above the two-bit length size are reserved and set to ones: a four-byte NAL length
    // is stored as 3 and gives 0xFF. The SPS count below has three such bits, so one SPS gives
    // 0xE1.
    out.push_back((unsigned char)(0xFC | (mLengthSizeMinusOne & 3)));
    out.push_back((unsigned char)(0xE0 | mSps.size()));
    for (const Nal& n : mSps)
        insert16BitSizedNalu(out, n.first, n.second);
    out.push_back((unsigned char)mPps.size());
    for (const Nal& n : mPps)
        insert16BitSizedNalu(out, n.first, n.second);
    if (highProfile(profile)) {
        out.push_back((unsigned char)(0xFC | (chroma & 3)));
        out.push_back((unsigned char)(0xF8 | (lumaDepth & 7)));
        out.push_back((unsigned char)(0xF8 | (chromaDepth & 7)));
        out.push_back((unsigned char)mSpsExt.size());
        for (const Nal& n : mSpsExt)
            insert16BitSizedNalu(out, n.first, n.second);
    }
    return out;
}

size_t HEVCConfigurationRecordSerialiser::appendVPSNal(const void* d, unsigned long n)
{
    if (mVps.size() >= 32)
        throw std::invalid_argument("Number of video parameter sets exceeded");
    mVps.emplace_back(static_cast<const unsigned char*>(d), n);
    return mVps.size();
}

size_t HEVCConfigurationRecordSerialiser::appendSPSNal(const void* d, unsigned long n)
{
    if (mSps.size() >= 32)
        throw std::invalid_argument("Number of sequence parameter sets exceeded");
    mSps.emplace_back(static_cast<const unsigned char*>(d), n);
    return mSps.size();
}

size_t HEVCConfigurationRecordSerialiser::appendPPSNal(const void* d, unsigned long n)
{
    if (mPps.size() >= 256)
        throw std::invalid_argument("Number of picture parameter sets exceeded");
    mPps.emplace_back(static_cast<const unsigned char*>(d), n);
    return mPps.size();
}

// Walks the SPS up to the bit depths and stops there. Fields that are not kept are still read,
// since each later position depends on them.
HEVCSpsSummary HEVCConfigurationRecordSerialiser::readSps(const unsigned char* data, unsigned long size)
{
    std::vector<unsigned char> r = unescape(data, size);
    const unsigned char* p = r.data();
    const unsigned long n = r.size();
    HEVCSpsSummary s;
    // Skips the four-bit VPS id at the start of the SPS body.
    unsigned long pos = 4;
    const unsigned subLayers = unsigned(readBits(p, n, pos, 3));
    s.temporalIdNesting = readBits(p, n, pos, 1) != 0;
    s.profileSpace = uint8_t(readBits(p, n, pos, 2));
    s.tierFlag = readBits(p, n, pos, 1) != 0;
    s.profileIdc = uint8_t(readBits(p, n, pos, 5));
    s.compatibilityFlags = uint32_t(readBits(p, n, pos, 32));
    s.constraintFlags = readBits(p, n, pos, 48);
    s.levelIdc = uint8_t(readBits(p, n, pos, 8));
    if (subLayers > 0) {
        // Two flags per sub-layer, profile then level, fill these 16 bits from the top; unused
        // pairs are padding. Sub-layer 0 uses bits 15 and 14, sub-layer 1 bits 13 and 12.
        uint64_t present = readBits(p, n, pos, 16);
        for (unsigned i = 0; i < subLayers; ++i) {
            const bool profile = (present >> (15 - 2 * i)) & 1;
            const bool level = (present >> (14 - 2 * i)) & 1;
            // The sub-layer profile block is 88 bits, more than the 64 that one readBits call
            // accepts, so it is skipped in two reads.
            if (profile)
                readBits(p, n, pos, 48), readBits(p, n, pos, 40);
            if (level)
                readBits(p, n, pos, 8);
        }
    }
    readUnsignedExpgolomb(p, n, pos);
    s.chromaFormatIdc = readUnsignedExpgolomb(p, n, pos);
    if (s.chromaFormatIdc == 3)
        readBits(p, n, pos, 1);
    // Picture width and height are passed over, then the four conformance window offsets if their
    // flag is set.
    readUnsignedExpgolomb(p, n, pos);
    readUnsignedExpgolomb(p, n, pos);
    if (readBits(p, n, pos, 1))
        for (int i = 0; i < 4; ++i)
            readUnsignedExpgolomb(p, n, pos);
    s.bitDepthLumaMinus8 = readUnsignedExpgolomb(p, n, pos);
    s.bitDepthChromaMinus8 = readUnsignedExpgolomb(p, n, pos);
    return s;
}

std::vector<unsigned char> HEVCConfigurationRecordSerialiser::serialise() const
{
    if (mSps.size() != 1)
        throw std::runtime_error("Exactly 1 SPS Required");
    if (mVps.empty() || mPps.empty())
        throw std::runtime_error("A VPS and a PPS are required");
    const Nal& sps = mSps.front();
    if (sps.second < 3)
        throw std::invalid_argument("Invalid SPS NAL length");
    for (const Nal* nal : {&mVps.front(), &sps, &mPps.front()})
        if (nal->second > 0xFFFF)
            throw std::invalid_argument("Parameter set too long for the configuration record");
    // Steps over the two-byte HEVC NAL header; the length check above leaves at least one byte to
    // parse.
    HEVCSpsSummary s = readSps(sps.first + 2, sps.second - 2);
    std::vector<unsigned char> out;
    unsigned char partial = 0;
    int free = 8;
    auto push = [&](int count, unsigned long long v) { pushBits(out, partial, free, count, v); };
    push(8, 1);
    push(2, s.profileSpace);
    push(1, s.tierFlag);
    push(5, s.profileIdc);
    push(32, s.compatibilityFlags);
    push(48, s.constraintFlags & 0xFFFFFFFFFFFFULL);
    push(8, s.levelIdc);
    // Runs of ones from here to the bit depths are reserved bits, and each group completes a whole
    // number of bytes. The zeros between them leave segmentation and parallelism unspecified.
    push(4, 0xF);
    push(12, 0);
    push(6, 0x3F);
    push(2, 0);
    push(6, 0x3F);
    push(2, s.chromaFormatIdc & 3);
    push(5, 0x1F);
    push(3, s.bitDepthLumaMinus8 & 7);
    push(5, 0x1F);
    push(3, s.bitDepthChromaMinus8 & 7);
    push(16, 0);
    push(2, 0);
    push(3, 0);
    push(1, s.temporalIdNesting);
    push(2, mLengthSizeMinusOne & 3);
    push(8, 3);
    const Nal* nals[3] = {&mVps.front(), &sps, &mPps.front()};
    // Types 32, 33 and 34 are VPS, SPS and PPS, so the order of nals must match 32 + i. Each array
    // is marked complete and holds one unit.
    for (int i = 0; i < 3; ++i) {
        push(1, 1);
        push(1, 0);
        push(6, unsigned(32 + i));
        push(16, 1);
        // The unit is appended straight to out, so bits still pending in partial would end up
        // behind it.
        if (free != 8)
            throw std::runtime_error("Buffer is not byte aligned!");
        insert16BitSizedNalu(out, nals[i]->first, nals[i]->second);
    }
    return out;
}

// Fields are taken in file order, and a throw part way leaves the units read so far in the lists.
void AVCConfigurationRecordDeserialiser::deserialise(std::vector<unsigned char> record)
{
    ByteStreamReader r(record);
    if (r.readByte() != 1)
        throw std::invalid_argument("Configuration version not supported");
    const unsigned profile = r.readByte();
    r.skipBytes(2);
    mLengthSize = (r.readByte() & 3) + 1;
    unsigned n = r.readByte() & 0x1F;
    for (unsigned i = 0; i < n; ++i)
        mSps.push_back(read16BitSizedNalu(r));
    n = r.readByte();
    for (unsigned i = 0; i < n; ++i)
        mPps.push_back(read16BitSizedNalu(r));
    // The extension block is optional: a record that ends after the PPS list is accepted for these
    // profiles too. The three skipped bytes are chroma format and the two bit depths.
    if (!r.empty() && highProfile(profile)) {
        r.skipBytes(3);
        n = r.readByte();
        for (unsigned i = 0; i < n; ++i)
            mSpsExt.push_back(read16BitSizedNalu(r));
    }
}

void HEVCConfigurationRecordDeserialiser::deserialise(std::vector<unsigned char> record)
{
    ByteStreamReader r(record);
    if (r.readByte() != 1)
        throw std::invalid_argument("Configuration version not supported");
    std::vector<unsigned char> head = r.readBytes(21);
    // head starts after the version byte, so head[20] is byte 21 of the record, whose low two bits
    // are the length size minus one.
    mLengthSize = (head[20] & 3) + 1;
    unsigned arrays = r.readByte();
    // Arrays may come in any order and a type may repeat, since units are added to the list for
    // their type. An unknown type throws even when its count is zero.
    for (unsigned a = 0; a < arrays; ++a) {
        const unsigned type = r.readByte() & 0x3F;
        unsigned count = unsigned(r.readByte()) << 8;
        count |= r.readByte();
        std::vector<std::vector<unsigned char>>* list = nullptr;
        switch (type) {
        case 32: list = &mVps; break;
        case 33: list = &mSps; break;
        case 34: list = &mPps; break;
        case 39:
        case 40: list = &mSei; break;
        default: throw std::invalid_argument("Invalid NAL type in configuration bytes");
        }
        for (unsigned i = 0; i < count; ++i)
            list->push_back(read16BitSizedNalu(r));
    }
}

} // namespace VynQTMovie
