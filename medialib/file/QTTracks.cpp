/*
 * Turns the first sample description entry of a QuickTime track into typed video, sound or
 * timecode properties. Create goes through make, which checks the handler, allocates the track and
 * runs Init, deleting the track again when Init returns an error. Init finds the entry with
 * firstEntry, checks its minimum size, decodes the big-endian fixed fields and, for video and
 * sound, walks the extension atoms behind them. Track::Init runs after this decoding; the video
 * track then fills in a field order and colours that the entry left open. The timecode sample
 * itself is read later, on request.
 */
#include "QTTracks.h"

#include "VynCTimeCode.h"
#include "VynTimeCodeFormat.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace Vyn {
namespace QT {

namespace {

// The first entry of the track's sample description table; 22 when any level is missing.
int firstEntry(const Atom& track, Atom& entry)
{
    // The levels are not tested one by one: a missing one shows up as an empty stsd at the end of
    // the chain.
    Atom stsd = track.FindNextChildOfType(Fourcc("mdia"))
                    .FindNextChildOfType(Fourcc("minf"))
                    .FindNextChildOfType(Fourcc("stbl"))
                    .FindNextChildOfType(Fourcc("stsd"));
    if (!stsd || stsd.s32(12) <= 0 || stsd.size() < 16)
        return EINVAL;
    // The first entry starts after the size and type (8 bytes), the version and flags (4) and the
    // entry count (4).
    entry = Atom::At(stsd.start() + 16, stsd.size() - 16);
    return entry ? 0 : EINVAL;
}

template <typename T>
bool handlerIs(const Atom& track, uint32_t type)
{
    uint32_t t = 0;
    // A media type that cannot be read counts as no match.
    return Track::GetMediaType(track, t) == 0 && t == type;
}

// Null stands for a wrong handler, lack of memory or a failed Init alike; Init's error code is
// dropped. The caller owns the returned track.
template <typename T>
T* make(const std::string& path, const Atom& movie, const Atom& track, uint32_t handler)
{
    if (!handlerIs<T>(track, handler))
        return nullptr;
    T* t = new (std::nothrow) T();
    if (!t)
        return nullptr;
    if (t->Init(path, movie, track) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}

void host16(std::vector<uint8_t>& d, size_t o, uint16_t v)
{
    // A value that would run past the end is dropped. The bytes go in as the machine holds them,
    // with no swap.
    if (o + 2 <= d.size())
        std::memcpy(d.data() + o, &v, 2);
}
void host32(std::vector<uint8_t>& d, size_t o, uint32_t v)
{
    if (o + 4 <= d.size())
        std::memcpy(d.data() + o, &v, 4);
}

// Packs the first character into the top byte, as be32 reads a format from the file: "apch" gives
// 0x61706368. A code needs four characters, so "dvc " carries its trailing space.
bool oneOf(uint32_t code, std::initializer_list<const char*> codes)
{
    for (const char* c : codes) {
        const uint32_t v = (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16)
                           | (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
        if (v == code)
            return true;
    }
    return false;
}

// Calls f for each extension atom in [from, end of entry); ends at an atom of size 0 or one
// that does not fit.
template <typename F>
void walkExtensions(const Atom& entry, uint64_t from, F f)
{
    uint64_t off = from;
    while (off < entry.size()) {
        Atom a = Atom::At(entry.start() + off, entry.size() - off);
        if (!a)
            return;
        if (!f(a))
            return;
        // Offsets count from the start of the entry: an 18-byte colr atom at 86 puts the next atom
        // at 104.
        off += a.size();
    }
}

} // namespace

// ---- VideoTrack

VideoTrack* VideoTrack::Create(const std::string& path, const Atom& movie, const Atom& track)
{
    return make<VideoTrack>(path, movie, track, Fourcc("vide"));
}

bool VideoTrack::IsDVCProFormat(uint32_t c)
{
    return oneOf(c, {"dvc ", "dvcp", "dvpp", "dv5n", "dv5p", "dv1n", "dv1p", "dvsd", "pvsd", "dvh2", "dvh3", "dvh5",
                     "dvh6", "dvhp", "dvhq"});
}

bool VideoTrack::IsProResFormat(uint32_t c) { return oneOf(c, {"apch", "apcn", "apco", "apcs", "ap4h", "ap4x"}); }

bool VideoTrack::IsSpatiallyCompressed(uint32_t c)
{
    return IsDVCProFormat(c) || IsProResFormat(c) || c == Fourcc("jpeg");
}

bool VideoTrack::IsTemporallyCompressed(uint32_t c) { return c == Fourcc("avc1") || c == Fourcc("hev1"); }

// The outputs stay untouched on false. The pointer leads into mDecoderConfig, so it dies with the
// track, and the bytes must not be written through it.
bool VideoTrack::GetDecoderDesc(char** data, long* length) const
{
    if (!data || !length || mDecoderConfig.empty())
        return false;
    *data = reinterpret_cast<char*>(const_cast<uint8_t*>(mDecoderConfig.data()));
    *length = long(mDecoderConfig.size());
    return true;
}

int VideoTrack::Init(const std::string& path, const Atom& movie, const Atom& track)
{
    Atom entry;
    if (int r = firstEntry(track, entry))
        return r;
    // The fixed part of a video entry ends at 86, after the 16-bit field at 84; extension atoms
    // start there.
    if (entry.size() < 86)
        return EINVAL;
    try {
        // make deletes the track when Init returns an error, but an exception would pass it by and
        // leak the track, so lack of memory becomes an error code.
        mDescription.assign(entry.start(), entry.start() + entry.size());
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    const uint32_t format = entry.be32(4);
    mFormat = format;
    mWidth = int16_t(entry.be16(32));
    mHeight = int16_t(entry.be16(34));
    mDepth = entry.be16(82);
    // DVCPRO HD codes fewer columns than it shows, and the width kept here is the coded one: a
    // dvh5 picture of 1920 by 1080 is held as 1440 wide.
    if (format == Fourcc("dvh5") && mWidth == 1920 && mHeight == 1080)
        mWidth = 1440;
    else if (format == Fourcc("dvh6") && mWidth == 1920 && mHeight == 1080)
        mWidth = 1280;
    else if ((format == Fourcc("dvhp") || format == Fourcc("dvhq")) && mWidth == 1280 && mHeight == 720)
        mWidth = 960;

    // The callback's result just says whether to walk on, so a failure leaves the lambda through
    // this variable.
    int error = 0;
    walkExtensions(entry, 86, [&](const Atom& a) {
        const uint32_t type = a.type();
        const uint64_t h = a.header();
        if (format == Fourcc("r10k") && (type == Fourcc("Rnge") || type == Fourcc("DpxE"))) {
            // A payload shorter than four bytes reads as off.
            const bool on = a.has(h, 4) && a.be32(h) != 0;
            (type == Fourcc("Rnge") ? mRange : mDpxEndian) = on;
        } else if (type == Fourcc("colr") && a.has(h, 10)) {
            const uint32_t kind = a.be32(h);
            mPrimaries = a.be16(h + 4);
            mTransfer = a.be16(h + 6);
            mMatrix = a.be16(h + 8);
            // Codes above the highest one kept fold into the next number: a transfer of 25 becomes
            // 19, while 18 stays.
            if (mPrimaries > 12)
                mPrimaries = 13;
            if (mTransfer > 18)
                mTransfer = 19;
            if (mMatrix > 10)
                mMatrix = 11;
            // In another kind of colr atom these bytes are not colour codes. The values set here
            // differ from the initial 2, so the defaults at the end of Init do not replace them.
            if (kind != Fourcc("nclc") && kind != Fourcc("nclx")) {
                mPrimaries = 13;
                mTransfer = 19;
                mMatrix = 11;
            }
        } else if (type == Fourcc("clli") && a.has(h, 4)) {
            mMaxCLL = a.be16(h);
            mMaxFALL = a.be16(h + 2);
        } else if (type == Fourcc("mdcv") && a.has(h, 24)) {
            // The atom stores green, blue, red and then white, not red first. Eight 16-bit values
            // and two 32-bit ones make up the 24 bytes checked above.
            mColourVolume.greenX = a.be16(h);
            mColourVolume.greenY = a.be16(h + 2);
            mColourVolume.blueX = a.be16(h + 4);
            mColourVolume.blueY = a.be16(h + 6);
            mColourVolume.redX = a.be16(h + 8);
            mColourVolume.redY = a.be16(h + 10);
            mColourVolume.whitePointX = a.be16(h + 12);
            mColourVolume.whitePointY = a.be16(h + 14);
            mColourVolume.maxLuminance = a.be32(h + 16);
            mColourVolume.minLuminance = a.be32(h + 20);
        } else if (type == Fourcc("pasp") && a.has(h, 8)) {
            mAspectH = a.be32(h);
            mAspectV = a.be32(h + 4);
        } else if (type == Fourcc("fiel") && a.has(h, 2)) {
            const uint8_t count = a.u8(h), detail = a.u8(h + 1);
            // Display order and storage order are separate: detail 9 shows the bottom field first
            // but stores the top one first, giving mFieldOrder 2 and mStoredFirst 1. A detail not
            // listed leaves both at 3.
            if (count == 2) {
                if (detail == 1 || detail == 14)
                    mFieldOrder = 1;
                else if (detail == 6 || detail == 9)
                    mFieldOrder = 2;
                if (detail == 6 || detail == 14)
                    mStoredFirst = 2;
                else if (detail == 1 || detail == 9)
                    mStoredFirst = 1;
            } else if (count == 1) {
                // An explicit 0 marks the picture as progressive and keeps the later guess from
                // running.
                mFieldOrder = mStoredFirst = 0;
            }
        } else if ((type == Fourcc("avcC") && format == Fourcc("avc1"))
                   || (type == Fourcc("hvcC") && (format == Fourcc("hvc1") || format == Fourcc("hev1")))) {
            try {
                mDecoderConfig.assign(a.payload(), a.payload() + a.payloadSize());
            } catch (const std::bad_alloc&) {
                error = ENOMEM;
                return false;
            }
        }
        return true;
    });
    if (error)
        return error;

    // Values come from entry, which still holds the file's big-endian bytes, and not from the copy
    // being rewritten. Bytes 50 to 81 are left as they were read.
    std::vector<uint8_t>& d = mDescription;
    host32(d, 0, entry.be32(0));
    host32(d, 4, format);
    host32(d, 8, entry.be32(8));
    for (size_t o : {12, 14, 16, 18})
        host16(d, o, entry.be16(o));
    for (size_t o : {20, 24, 28})
        host32(d, o, entry.be32(o));
    // The adjusted width goes in, so the description agrees with width().
    host16(d, 32, uint16_t(mWidth));
    host16(d, 34, entry.be16(34));
    for (size_t o : {36, 40, 44})
        host32(d, o, entry.be32(o));
    host16(d, 48, entry.be16(48));
    host16(d, 82, entry.be16(82));
    host16(d, 84, entry.be16(84));

    // The base must be set up before the guess below, which divides its time scale by its dominant
    // duration.
    if (int r = Track::Init(path, movie, track))
        return r;

    if (mFieldOrder == 3 && oneOf(format, {"2vuy", "2Vuy", "v210", "r210"})) {
        const int64_t rate = mMediaTimeScale / mDominantDuration;
        // The rate is cut to a whole number: 30000/1001 gives 29 and counts as interlaced at 1920
        // by 1080, while 24000/1001 gives 23 and falls through to progressive. At 576 lines the
        // rate plays no part.
        if (mHeight == 1080 && mWidth == 1920 && rate >= 25 && rate <= 49)
            mFieldOrder = 1;
        else if (mHeight == 576)
            mFieldOrder = 1;
        else if (mHeight == 486 && rate >= 25)
            mFieldOrder = 2;
        else
            mFieldOrder = 0;
    }
    // Without a stated storage order the fields are taken to be stored as they are shown. For
    // formats outside the guess both may remain 3.
    if (mStoredFirst == 3)
        mStoredFirst = mFieldOrder;

    // Uncompressed pictures without colour codes get them from their size; 2 means unspecified.
    // The three values are filled separately, so a file that states just its matrix keeps it.
    if (format == Fourcc("v210") || format == Fourcc("2vuy")) {
        uint32_t p = 2, t = 2, m = 2;
        if ((mWidth == 1920 && mHeight == 1080) || (mWidth == 1280 && mHeight == 720))
            p = t = m = 1;
        else if (mWidth == 720 && (mHeight == 480 || mHeight == 486))
            p = t = m = 6;
        else if (mWidth == 720 && mHeight == 576) {
            p = 5;
            t = 6;
            m = 5;
        }
        if (mPrimaries == 2)
            mPrimaries = p;
        if (mTransfer == 2)
            mTransfer = t;
        if (mMatrix == 2)
            mMatrix = m;
    }
    return 0;
}

// ---- AudioTrack

AudioTrack* AudioTrack::Create(const std::string& path, const Atom& movie, const Atom& track)
{
    return make<AudioTrack>(path, movie, track, Fourcc("soun"));
}

// The test is mHasEsds and not the size, so an esds atom with an empty payload gives true and
// length 0.
bool AudioTrack::GetEsdsData(char** data, long* length) const
{
    if (!data || !length || !mHasEsds)
        return false;
    *data = reinterpret_cast<char*>(const_cast<uint8_t*>(mEsds.data()));
    *length = long(mEsds.size());
    return true;
}

int AudioTrack::HandleEsdsAtom(const EsdsAtom* atom)
{
    if (!atom)
        return EINVAL;
    if (atom->length > std::numeric_limits<uint32_t>::max())
        return ERANGE;
    try {
        // The bytes are copied because atom points into the entry's memory; a later esds replaces
        // an earlier one.
        mEsds.assign(atom->data, atom->data + atom->length);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    mHasEsds = true;
    return 0;
}

int AudioTrack::Init(const std::string& path, const Atom& movie, const Atom& track)
{
    mRate = 0;
    mFlags = mBytesPerPacket = mFramesPerPacket = mBytesPerFrame = mChannels = mBits = 0;
    Atom entry;
    if (int r = firstEntry(track, entry))
        return r;
    if (entry.size() < 36)
        return EINVAL;
    mVersion = entry.be16(16);
    uint64_t extStart = 0, fixedPart = 0;
    // The rate is 16.16 fixed point: 0xBB800000 / 65536 is 48000.
    const auto rate1616 = [&] { return double(float(entry.be32(32)) / 65536.0f); };
    switch (mVersion) {
    case 0:
        mChannels = entry.be16(24);
        mBits = entry.be16(26);
        mRate = rate1616();
        // Two channels of 16 bits give 16 / 8 * 2 = 4 bytes.
        mBytesPerFrame = mBits / 8 * mChannels;
        extStart = fixedPart = 36;
        break;
    case 1: {
        if (entry.size() < 52)
            return EINVAL;
        mChannels = entry.be16(24);
        mBits = entry.be16(26);
        mBytesPerFrame = entry.be32(44);
        if (mBytesPerFrame == 0)
            mBytesPerFrame = mBits / 8 * mChannels;
        // A description that cannot say how large a frame is gives no usable track.
        if (int32_t(mBytesPerFrame) <= 0 || mChannels == 0)
            return EINVAL;
        mRate = rate1616();
        mBytesPerPacket = entry.be32(40);
        mFramesPerPacket = mBytesPerPacket / mBytesPerFrame;
        // The frame size outranks the stated bit depth: 6 bytes for 2 channels give 24 bits even
        // if the entry says 16. The checks above keep both divisors from being zero.
        mBits = mBytesPerFrame * 8 / mChannels;
        extStart = fixedPart = 52;
        break;
    }
    case 2: {
        if (entry.size() < 72)
            return EINVAL;
        const uint64_t bits = entry.be64(40);
        // Version 2 stores the rate as a 64-bit IEEE double; be64 puts its bytes in host order and
        // the copy keeps the bit pattern.
        std::memcpy(&mRate, &bits, sizeof mRate);
        mChannels = entry.be32(48);
        mBits = entry.be32(56);
        mBytesPerPacket = entry.be32(64);
        mFramesPerPacket = entry.be32(68);
        mBytesPerFrame = mBits / 8 * mChannels;
        extStart = 72;
        // The entry states its own fixed size here. It feeds the test for extensions, while the
        // walk itself starts at 72.
        fixedPart = entry.be32(36);
        break;
    }
    default:
        return EINVAL;
    }
    const bool hasExtensions = entry.size() > fixedPart + 8 && extStart < entry.size();
    const uint32_t format = entry.be32(4);
    mFormat = format;
    // Samples are signed integers unless the format says float, or "raw ", which is unsigned and
    // has no flag.
    uint32_t base = SignedInteger;
    if (format == Fourcc("fl32") || format == Fourcc("fl64"))
        base = Float;
    else if (format == Fourcc("raw "))
        base = 0;
    int error = 0;
    if (format == Fourcc("twos")) {
        mFlags = base | BigEndian;
    } else if (format == Fourcc("raw ") || format == Fourcc("sowt")) {
        mFlags = base;
    } else if (!hasExtensions) {
        mFlags = base;
    } else {
        bool sawWave = false;
        walkExtensions(entry, extStart, [&](const Atom& a) {
            if (a.type() == Fourcc("esds")) {
                EsdsAtom e{a.payload(), a.payloadSize()};
                error = HandleEsdsAtom(&e);
                return error == 0;
            }
            if (a.type() == Fourcc("wave")) {
                sawWave = true;
                Atom esds = a.FindNextChildOfType(Fourcc("esds"));
                if (esds) {
                    EsdsAtom e{esds.payload(), esds.payloadSize()};
                    error = HandleEsdsAtom(&e);
                    if (error)
                        return false;
                }
                Atom enda = a.FindNextChildOfType(Fourcc("enda"));
                const bool little = enda && enda.has(enda.header(), 2) && enda.be16(enda.header()) != 0;
                // Big-endian is the rule here and a nonzero enda the exception: integer samples
                // get 4 with it and 6 without. The walk ends at the wave atom, so an esds placed
                // after it is not read.
                mFlags = little ? base : base | BigEndian;
                return false;
            }
            return true;
        });
        if (error)
            return error;
        if (!sawWave)
            mFlags = base | BigEndian;
    }
    // A version 2 entry carries its own flags; a nonzero value replaces those worked out above.
    if (mVersion == 2 && entry.be32(60) != 0)
        mFlags = entry.be32(60);

    // Compressed packets have no common size, which 0 records. In version 1 the field at 36 is the
    // samples per packet, so a value of 1 keeps the frame size.
    const bool packetised = format == Fourcc("mp4a") ? mVersion != 1 : false;
    if (packetised || (mVersion == 1 && entry.be32(36) != 1))
        mConstantSampleSize = 0;
    else
        mConstantSampleSize = mBytesPerFrame;

    mLayout = mChannels == 2 ? 1 : mChannels == 1 ? 0 : 6;
    if (mChannels == 6 && hasExtensions) {
        walkExtensions(entry, extStart, [&](const Atom& a) {
            if (a.type() != Fourcc("chan"))
                return true;
            // The tag follows the atom header and four bytes of version and flags. Its low half is
            // the channel count: (121 << 16) | 6 is 0x790006. Six channels with an unlisted tag
            // fail Init, but with no chan atom they pass as layout 6.
            const uint32_t tag = a.be32(12);
            if (tag == ((121u << 16) | 6))
                mLayout = 2;
            else if (tag == ((122u << 16) | 6))
                mLayout = 3;
            else if (tag == ((123u << 16) | 6))
                mLayout = 4;
            else if (tag == ((124u << 16) | 6))
                mLayout = 5;
            else
                error = EINVAL;
            return false;
        });
        if (error)
            return error;
    }
    // The base comes last, when mConstantSampleSize is already settled.
    return Track::Init(path, movie, track);
}

// ---- TimeCodeTrack

TimeCodeTrack* TimeCodeTrack::Create(const std::string& path, const Atom& movie, const Atom& track)
{
    return make<TimeCodeTrack>(path, movie, track, Fourcc("tmcd"));
}

int TimeCodeTrack::Init(const std::string& path, const Atom& movie, const Atom& track)
{
    Atom entry;
    if (int r = firstEntry(track, entry))
        return r;
    // The last field read is the single byte at 32, hence 33.
    if (entry.size() < 33)
        return EINVAL;
    mFlags = entry.be32(20);
    mTimeScale = entry.be32(24);
    mFrameDuration = entry.be32(28);
    mFrames = entry.u8(32);
    return Track::Init(path, movie, track);
}

bool TimeCodeTrack::GetFirstTimeCode(int& hours, int& minutes, int& seconds, int& frames)
{
    // Cleared first, so that each failing return below leaves zeros.
    hours = minutes = seconds = frames = 0;
    const int64_t offset = GetSampleOffset(0);
    uint8_t b[4];
    // pread takes its own offset and leaves the descriptor's file position alone. A short read
    // fails, and a zero duration is caught before the division.
    if (offset < 0 || mDescriptor < 0 || ::pread(mDescriptor, b, 4, off_t(offset)) != 4 || mFrameDuration == 0)
        return false;
    const uint32_t number = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    using namespace Vyn::Util;
    // Bit 0 of the flags marks drop-frame counting.
    TimeCodeFormat format = tcfFromFps(double(mTimeScale) / double(mFrameDuration), (mFlags & 1) != 0);
    // A count rounded down from a fractional rate is raised to its nominal one, as 29 to 30 for
    // 29.97, before it is compared.
    unsigned n = mFrames;
    switch (n) {
    case 23: n = 24; break;
    case 29: n = 30; break;
    case 47: n = 48; break;
    case 59: n = 60; break;
    case 95: n = 96; break;
    case 119: n = 120; break;
    default: break;
    }
    // A count that disagrees with the format's own selects the serial form of that format; 255
    // skips the comparison.
    if (n != 255 && n != tcfToTps(format))
        format = tcfToSerialTcf(format);
    const CTimeCode tc = CTimeCode::FromFrame(format, number, tcfNone);
    if (tc.format == tcfNone)
        return false;
    hours = tc.hours;
    minutes = tc.minutes;
    seconds = tc.seconds;
    frames = tc.frames;
    return true;
}

} // namespace QT
} // namespace Vyn
