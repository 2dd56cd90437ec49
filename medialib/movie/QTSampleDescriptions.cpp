/*
 * Builds the in-memory records that describe a track: host-order fields, a big-endian sample entry
 * and a list of extension atoms. Each video set-up starts with setupVideoTrackDescriptor, which
 * zeroes the entry, then setCodecFields fills the codec part, then addExtension appends atoms one
 * by one to an array the caller provides. Extensions hold pointers, not copies, so their data must
 * outlive the descriptor's use. Sound entries come as version 1, or as version 2 when the rate
 * does not fit 16.16 or PCM needs more. AAC alone allocates its extension, which
 * ReleaseAACAudioTrackDescriptor frees; the reader at the end extracts the decoder configuration
 * from an 'esds' payload.
 */
#include "QTSampleDescriptions.h"

#include "QTMovieHeader.h"

#include <cstring>
#include <stdexcept>

namespace VynQTMovie {

namespace {

const uint8_t kFielProgressive[2] = {0x01, 0x00};
const uint8_t kFielInterlaced[2] = {0x02, 0x09};
const uint8_t kFielNtsc[2] = {0x02, 0x0E};
// Pixel aspect as two big-endian 32-bit numbers, horizontal then vertical spacing. With the clean
// aperture below, 704 * 10/11 = 640 for 480 lines, which is 4:3.
const uint8_t kPaspNtsc[8] = {0, 0, 0, 10, 0, 0, 0, 11};
const uint8_t kPaspPal[8] = {0, 0, 0, 59, 0, 0, 0, 54};
const uint8_t kPaspSquare[8] = {0, 0, 0, 1, 0, 0, 0, 1};
const uint8_t kPasp43[8] = {0, 0, 0, 4, 0, 0, 0, 3};
const uint8_t kPasp32[8] = {0, 0, 0, 3, 0, 0, 0, 2};
// Spells a number as four big-endian bytes inside an initialiser; U32(704) becomes 0, 0, 2, 192.
#define U32(v) uint8_t((v) >> 24), uint8_t((v) >> 16), uint8_t((v) >> 8), uint8_t(v)
const uint8_t kClapNtsc[32] = {U32(704), U32(1), U32(480), U32(1), U32(0), U32(1), U32(0), U32(1)};
// Each pair is numerator and denominator: width, height, then the two offsets. The width is the
// fraction 41472/59, about 702.9, so that times the pixel aspect 59/54 it gives exactly 768 for
// 576 lines.
const uint8_t kClapPal[32] = {U32(41472), U32(59), U32(576), U32(1), U32(0), U32(1), U32(0), U32(1)};
const uint8_t kClapHd720[32] = {U32(1248), U32(1), U32(702), U32(1), U32(0), U32(1), U32(0), U32(1)};
const uint8_t kClapHd1080[32] = {U32(1888), U32(1), U32(1062), U32(1), U32(0), U32(1), U32(0), U32(1)};
const uint8_t kH264Uuid[20] = {0x6b, 0x68, 0x40, 0xf2, 0x5f, 0x24, 0x4f, 0xc5, 0xba, 0x39,
                               0xa5, 0x1b, 0xcf, 0x03, 0x23, 0xf3, 0x00, 0x00, 0x00, 0x01};
// Three atoms in a row make the 30 bytes: 'frma' with the format (12), 'enda' with a 16-bit flag
// (10), and an 8-byte terminator of type 0. An e of 1 marks little-endian samples.
#define WAVE(f, e) 0, 0, 0, 12, 'f', 'r', 'm', 'a', f[0], f[1], f[2], f[3], 0, 0, 0, 10, 'e', 'n', 'd', 'a', 0, e, 0, 0, 0, 8, 0, 0, 0, 0
const uint8_t kWaveIn24[30] = {WAVE("in24", 1)};
const uint8_t kWaveIn32[30] = {WAVE("in32", 1)};
const uint8_t kWaveFloatLE[30] = {WAVE("fl32", 1)};
const uint8_t kWaveFloatBE[30] = {WAVE("fl32", 0)};

// The fixed colour sets: QuickTime (nclc) and MP4 (nclx) by picture size.
struct ColrSet {
    ColorParameters qt;
    ColorParameters mp4;
};
// The values agree with what ColorParameters::create derives from the primaries alone: 'nclc' gets
// transfer 1 where 'nclx' gets 6.
const ColrSet kColrNtsc = {{{'n', 'c', 'l', 'c'}, {0, 6}, {0, 1}, {0, 6}, 0}, {{'n', 'c', 'l', 'x'}, {0, 6}, {0, 6}, {0, 6}, 0}};
const ColrSet kColrPal = {{{'n', 'c', 'l', 'c'}, {0, 5}, {0, 1}, {0, 6}, 0}, {{'n', 'c', 'l', 'x'}, {0, 5}, {0, 6}, {0, 5}, 0}};
const ColrSet kColr709 = {{{'n', 'c', 'l', 'c'}, {0, 1}, {0, 1}, {0, 1}, 0}, {{'n', 'c', 'l', 'x'}, {0, 1}, {0, 1}, {0, 1}, 0}};

// Only these exact sizes count. A 704x480 picture is neither NTSC nor PAL here and gets the
// defaults for other sizes: square pixels, colour set 709 and no clean aperture.
bool isNtsc(unsigned w, unsigned h) { return w == 720 && (h == 480 || h == 486); }
bool isPal(unsigned w, unsigned h) { return w == 720 && h == 576; }

void setCodecFields(VideoDescriptor* d, uint16_t version, uint32_t vendor, uint32_t temporal, uint32_t spatial,
                    const char* name)
{
    // Must run after setupVideoTrackDescriptor, which clears the entry. It writes bytes 16 to 31
    // and 50 to 83 and leaves the size, resolution and colour table fields around them alone.
    putBE16(d->sampleEntry + 16, version);
    putBE16(d->sampleEntry + 18, 0);
    putBE32(d->sampleEntry + 20, vendor);
    putBE32(d->sampleEntry + 24, temporal);
    putBE32(d->sampleEntry + 28, spatial);
    SetPascalString(reinterpret_cast<char*>(d->sampleEntry + 50), 32, name);
    putBE16(d->sampleEntry + 82, 24);
}

int aacRateIndex(unsigned rate)
{
    // The position in this list is the MPEG-4 sampling frequency index, so the order is fixed.
    // Only exact rates match: 44100 gives 4, 44000 gives -1.
    static const unsigned rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    for (int i = 0; i < 13; ++i)
        if (rates[i] == rate)
            return i;
    return -1;
}

// 16.16 fixed point has 16 bits for whole hertz, so 48000 becomes 0xBB800000 and 96000 cannot be
// held. The set-up functions choose a version 2 entry for such rates.
uint32_t soundRate1616(unsigned rate) { return rate > 65535 ? 0 : uint32_t(rate) << 16; }

void soundEntryHead(AudioDescriptor* d, uint32_t format, uint16_t version, uint32_t size)
{
    // Clears all 72 bytes, so fields a caller does not write are zero. Callers must therefore put
    // their own fields in after this call, not before.
    std::memset(d->sampleEntry, 0, sizeof(d->sampleEntry));
    putBE32(d->sampleEntry, size);
    putBE32(d->sampleEntry + 4, format);
    putBE16(d->sampleEntry + 14, 1);
    putBE16(d->sampleEntry + 16, version);
}

void soundEntryV2(AudioDescriptor* d, uint32_t format, unsigned rate, unsigned channels, uint32_t bitsPerChannel,
                  uint32_t formatFlags, uint32_t bytesPerPacket, uint32_t framesPerPacket)
{
    soundEntryHead(d, format, 2, 72);
    uint8_t* e = d->sampleEntry;
    // Fixed values that the version 2 layout prescribes in the places where version 1 keeps
    // channels, sample size and rate. The real figures follow from byte 40 on.
    putBE16(e + 24, 3);
    putBE16(e + 26, 16);
    putBE16(e + 28, uint16_t(-2));
    putBE16(e + 30, 0);
    putBE32(e + 32, 65536);
    putBE32(e + 36, 72);
    double r = double(rate);
    uint64_t bits;
    // The rate is stored as a 64-bit float. Copying the bits into an integer lets putBE64 order
    // the bytes, and no upper limit such as 65535 applies.
    std::memcpy(&bits, &r, 8);
    putBE64(e + 40, bits);
    putBE32(e + 48, channels);
    putBE32(e + 52, 0x7F000000);
    putBE32(e + 56, bitsPerChannel);
    putBE32(e + 60, formatFlags);
    putBE32(e + 64, bytesPerPacket);
    putBE32(e + 68, framesPerPacket);
    d->entryVersion = 2;
}

} // namespace

// Bit 0 of flags picks 'nclx' (set) or 'nclc' (clear). A transfer or matrix of 2, meaning
// unspecified, is first filled in from the primaries and then adapted to the record type. With
// primaries 5 and both others 2, flags 1 gives 5, 6, 5 and flags 0 gives 5, 1, 6.
ColorParameters ColorParameters::create(unsigned flags, unsigned primaries, unsigned transfer, unsigned matrix)
{
    if (transfer == 2) {
        switch (primaries) {
        case 1: transfer = 1; break;
        case 6: transfer = 6; break;
        case 7: transfer = 7; break;
        case 5: transfer = 6; break;
        // For primaries 9 an 'nclx' record keeps the transfer unspecified, while 'nclc' falls back
        // to 1.
        case 9: transfer = (flags & 1) ? 2 : 1; break;
        default: break;
        }
    }
    // The range check keeps the table index within its nine entries. Primaries 2, 3 and 8 map to
    // entries that are not a resolved matrix of 1 or 2020 kind; 2 and 3 and 8 are looked up like
    // the rest.
    if (matrix == 2 && primaries >= 1 && primaries <= 9) {
        static const unsigned table[] = {1, 2, 2, 4, 5, 6, 7, 2, 9};
        matrix = table[primaries - 1];
    }
    ColorParameters c;
    if (flags & 1) {
        c.init(FCC("nclx"), primaries, transfer, matrix);
    } else {
        // These replacements must come after the filling-in above, since that step can itself
        // produce transfer 6 or matrix 5.
        if (transfer == 6 || transfer == 14 || transfer == 15)
            transfer = 1;
        if (matrix == 5)
            matrix = 6;
        c.init(FCC("nclc"), primaries, transfer, matrix);
    }
    return c;
}

void ColorParameters::init(unsigned type, unsigned p, unsigned t, unsigned m)
{
    putBE32(parameterType, type);
    putBE16(primariesBE, uint16_t(p));
    putBE16(transferBE, uint16_t(t));
    putBE16(matrixBE, uint16_t(m));
    // This is the last byte of the 'nclx' payload, not the flags argument of create, which only
    // selects the record type.
    flags = 0;
}

void ColorParameters::addExtension(MediaDescriptor* d, MediaDescriptorExtension* array, unsigned capacity) const
{
    // The namespace qualifier is needed because the member of the same name hides the free
    // function. The descriptor keeps the address of this object, so it must live as long as the
    // extension is used. 'nclc' has no flags byte, hence 10 bytes rather than 11.
    VynQTMovie::addExtension(d, array, capacity, FCC("colr"), this, colorParameterType() == FCC("nclx") ? 11 : 10);
}

// Checks a payload in place and returns a pointer into it, with no copy. Type and size must agree.
// For a 10-byte 'nclc' payload the flags member lies past the data and must not be read.
const ColorParameters* ColorParameters::validate(const void* data, unsigned long size)
{
    if (!data)
        return nullptr;
    uint32_t t = getBE32(static_cast<const uint8_t*>(data));
    if ((size == 11 && t == FCC("nclx")) || (size == 10 && t == FCC("nclc")))
        return static_cast<const ColorParameters*>(data);
    return nullptr;
}

unsigned ColorParameters::colorParameterType() const { return getBE32(parameterType); }
unsigned ColorParameters::primaries() const { return getBE16(primariesBE); }
unsigned ColorParameters::transferFunction() const { return getBE16(transferBE); }
unsigned ColorParameters::matrix() const { return getBE16(matrixBE); }

void addExtension(MediaDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned type,
                  const void* data, unsigned long size)
{
    // Checked before anything is written, so a throw leaves the descriptor with the extensions it
    // already had. One descriptor must be given the same array in every call, because
    // extensionCount is the index of the next free slot.
    if (d->extensionCount >= capacity)
        throw std::out_of_range("extensions array too small");
    array[d->extensionCount].type = type;
    array[d->extensionCount].data = data;
    array[d->extensionCount].size = size;
    d->extensions = array;
    ++d->extensionCount;
}

void addFielExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                      unsigned height, bool interlaced)
{
    const uint8_t* f = !interlaced ? kFielProgressive : isNtsc(width, height) ? kFielNtsc : kFielInterlaced;
    addExtension(d, array, capacity, FCC("fiel"), f, 2);
}

void addColrExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned variant,
                      unsigned width, unsigned height)
{
    // The sets are static constants, so the addresses stored in the extension stay valid. Only bit
    // 0 of variant counts; a variant of 3 or 1 selects the 'nclx' record.
    const ColrSet& s = isNtsc(width, height) ? kColrNtsc : isPal(width, height) ? kColrPal : kColr709;
    if (variant & 1)
        addExtension(d, array, capacity, FCC("colr"), &s.mp4, 11);
    else
        addExtension(d, array, capacity, FCC("colr"), &s.qt, 10);
}

void addPaspExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                      unsigned height)
{
    const uint8_t* p = isNtsc(width, height) ? kPaspNtsc : isPal(width, height) ? kPaspPal : kPaspSquare;
    addExtension(d, array, capacity, FCC("pasp"), p, 8);
}

void addClapExtension(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                      unsigned height)
{
    // Sizes other than NTSC and PAL get no 'clap' at all, so the number of extensions depends on
    // the picture size.
    if (isNtsc(width, height))
        addExtension(d, array, capacity, FCC("clap"), kClapNtsc, 32);
    else if (isPal(width, height))
        addExtension(d, array, capacity, FCC("clap"), kClapPal, 32);
}

void addProVideoExtensions(VideoDescriptor* d, MediaDescriptorExtension* array, unsigned capacity, unsigned width,
                           unsigned height, bool interlaced, unsigned colrVariant, bool addColr)
{
    // The atoms are listed in the order fiel, colr, clap, pasp. With colour, 720x576 needs four
    // free slots and 1920x1080 needs three; too small a capacity throws partway, with the earlier
    // ones already listed.
    addFielExtension(d, array, capacity, width, height, interlaced);
    if (addColr)
        addColrExtension(d, array, capacity, colrVariant, width, height);
    addClapExtension(d, array, capacity, width, height);
    addPaspExtension(d, array, capacity, width, height);
}

void setupVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                               unsigned timeScale, unsigned constantSampleSize,
                               MediaDescriptorExtension* extensions, unsigned count)
{
    // Common start of the video set-ups, which pass a count of 0 so that addExtension begins at
    // slot 0. It resets videoFlags and the whole entry, so codec-specific values have to follow
    // it.
    d->mediaType = 0;
    d->width = width;
    d->height = height;
    d->timeScale = timeScale;
    d->constantSampleSize = constantSampleSize;
    d->videoFlags = 0;
    std::memset(d->sampleEntry, 0, sizeof(d->sampleEntry));
    uint8_t* e = d->sampleEntry;
    // The fixed entry alone is 86 bytes; the extensions are not counted in this size.
    putBE32(e, 86);
    putBE32(e + 4, codec);
    putBE16(e + 14, 1);
    putBE16(e + 32, uint16_t(width));
    putBE16(e + 34, uint16_t(height));
    // 72 dots per inch in 16.16 fixed point, horizontal and then vertical.
    putBE32(e + 36, 0x00480000);
    putBE32(e + 40, 0x00480000);
    putBE32(e + 44, 0);
    putBE16(e + 48, 1);
    // -1 as a 16-bit value means that the entry has no colour table.
    putBE16(e + 84, 0xFFFF);
    d->extensions = extensions;
    d->extensionCount = count;
}

void setupTimecodeTrackDescriptor(TimecodeDescriptor* d, unsigned trackWidth, unsigned timeScale,
                                  unsigned frameDuration, bool dropFrame)
{
    d->mediaType = 2;
    d->trackWidth = trackWidth;
    d->timeScale = timeScale;
    d->extensions = nullptr;
    d->extensionCount = 0;
    std::memset(d->sampleEntry, 0, sizeof(d->sampleEntry));
    uint8_t* e = d->sampleEntry;
    putBE32(e, 34);
    putBE32(e + 4, FCC("tmcd"));
    putBE16(e + 14, 1);
    putBE32(e + 16, 0);
    // Bit 0 marks drop-frame counting. Bit 1 is set in either case and stands for a counter that
    // wraps at 24 hours.
    putBE32(e + 20, (dropFrame ? 1u : 0u) | 2u);
    putBE32(e + 24, timeScale);
    putBE32(e + 28, frameDuration);
    // Frames per second rounded up, since timecode counts whole frames: 30000 and 1001 give 31000
    // / 1001 = 30. A frame duration of 0 gives 0 rather than a division by zero.
    e[32] = frameDuration ? uint8_t((timeScale + frameDuration - 1) / frameDuration) : 0;
    e[33] = 0;
}

void setupCaptionTrackDescriptor(CaptionDescriptor* d, CaptionFormat format, unsigned timeScale)
{
    d->mediaType = 4;
    d->timeScale = timeScale;
    d->extensions = nullptr;
    d->extensionCount = 0;
    std::memset(d->sampleEntry, 0, sizeof(d->sampleEntry));
    // A caption entry is only the common 16-byte header: size, format, reserved bytes and data
    // reference index 1.
    putBE32(d->sampleEntry, 16);
    putBE32(d->sampleEntry + 4, format);
    putBE16(d->sampleEntry + 14, 1);
}

void SetupH264VideoTrackDescriptor(VideoDescriptor* d, unsigned width, unsigned height, unsigned timeScale,
                                   bool interlaced, const void* avcC, unsigned long avcCSize,
                                   MediaDescriptorExtension* array, unsigned capacity, bool addColr)
{
    setupVideoTrackDescriptor(d, FCC("avc1"), width, height, timeScale, 0, array, 0);
    setCodecFields(d, 0, FCC("QRVN"), 0, 0, "H264/AVC");
    // Set after the common set-up, which clears it. The avcC bytes are referenced, not copied, so
    // the caller keeps them alive. Counting avcC and uuid, up to six extension slots are needed.
    d->videoFlags = 1;
    addExtension(d, array, capacity, FCC("avcC"), avcC, avcCSize);
    addExtension(d, array, capacity, FCC("uuid"), kH264Uuid, sizeof(kH264Uuid));
    addProVideoExtensions(d, array, capacity, width, height, interlaced, 3, addColr);
}

void SetupH265VideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                                   unsigned timeScale, bool interlaced, const void* hvcC, unsigned long hvcCSize,
                                   MediaDescriptorExtension* array, unsigned capacity, bool addColr)
{
    setupVideoTrackDescriptor(d, codec, width, height, timeScale, 0, array, 0);
    setCodecFields(d, 0, FCC("QRVN"), 0, 0, "H265/HVC");
    // Same steps as for H.264 without the uuid atom, so up to five slots are needed. The entry
    // type is the caller's codec, and colour is again written as 'nclx'.
    d->videoFlags = 1;
    addExtension(d, array, capacity, FCC("hvcC"), hvcC, hvcCSize);
    addProVideoExtensions(d, array, capacity, width, height, interlaced, 1, addColr);
}

void SetupProResVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                                     bool interlaced, unsigned timeScale, MediaDescriptorExtension* array,
                                     unsigned capacity, bool addColr)
{
    setupVideoTrackDescriptor(d, codec, width, height, timeScale, 0, array, 0);
    // An unlisted codec is not refused; its entry just carries an empty compressor name.
    const char* name = "";
    switch (codec) {
    case FCC("ap4h"): name = "Apple ProRes 4444"; break;
    case FCC("ap4x"): name = "Apple ProRes 4444 XQ"; break;
    case FCC("apch"): name = "Apple ProRes 422 HQ"; break;
    case FCC("apcn"): name = "Apple ProRes 422"; break;
    case FCC("apco"): name = "Apple ProRes 422 Proxy"; break;
    case FCC("apcs"): name = "Apple ProRes 422 LT"; break;
    default: break;
    }
    setCodecFields(d, 0, FCC("appl"), 0, 1023, name);
    addProVideoExtensions(d, array, capacity, width, height, interlaced, 0, addColr);
}

void SetupUncompressedVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned width, unsigned height,
                                           bool interlaced, unsigned timeScale, unsigned constantSampleSize,
                                           const char* compressorName, MediaDescriptorExtension* array,
                                           unsigned capacity, bool addColr)
{
    setupVideoTrackDescriptor(d, codec, width, height, timeScale, constantSampleSize, array, 0);
    uint32_t vendor = 0;
    const char* name = "";
    // The codec decides the vendor and the default name. A compressorName from the caller replaces
    // the name alone, so the vendor of an unlisted codec stays 0 even then.
    if (codec == FCC("2vuy")) {
        vendor = FCC("KeyG");
        name = "Uncompressed 8-bit 4:2:2";
    } else if (codec == FCC("v210")) {
        vendor = FCC("KeyG");
        name = "Uncompressed 10-bit 4:2:2";
    } else if (codec == FCC("r210")) {
        vendor = FCC("QRVN");
        name = "Uncompressed 10-Bit RGB";
    }
    setCodecFields(d, 1, vendor, 0, 1024, compressorName ? compressorName : name);
    addProVideoExtensions(d, array, capacity, width, height, interlaced, 0, addColr);
}

void SetupDVCProVideoTrackDescriptor(VideoDescriptor* d, VideoCodec codec, unsigned timeScale,
                                     MediaDescriptorExtension* array, unsigned capacity)
{
    // The codec alone fixes size, scan and aspect, which is why the caller passes no width or
    // height. Pixel aspect brings the stored width to full width: 960 * 4/3 = 1280, 1440 * 4/3 =
    // 1920 and 1280 * 3/2 = 1920.
    struct Row {
        uint32_t codec;
        unsigned w, h;
        bool interlaced;
        const char* name;
        const uint8_t* pasp;
        const uint8_t* clap;
    };
    static const Row rows[] = {
        {FCC("dv5n"), 720, 480, true, "DVCPro NTSC 50", kPaspNtsc, kClapNtsc},
        {FCC("dv5p"), 720, 576, true, "DVCPro PAL 50", kPaspPal, kClapPal},
        {FCC("dvhq"), 960, 720, false, "DVCPro HD 720p50", kPasp43, kClapHd720},
        {FCC("dvhp"), 960, 720, false, "DVCPro HD 720p60", kPasp43, kClapHd720},
        {FCC("dvh5"), 1440, 1080, true, "DVCPro HD 1080i50", kPasp43, kClapHd1080},
        {FCC("dvh2"), 1440, 1080, false, "DVCPro HD 1080p25", kPasp43, kClapHd1080},
        {FCC("dvh6"), 1280, 1080, true, "DVCPro HD 1080i60", kPasp32, kClapHd1080},
        {FCC("dvh3"), 1280, 1080, false, "DVCPro HD 1080p30", kPasp32, kClapHd1080},
    };
    const Row* r = nullptr;
    for (const Row& x : rows)
        if (x.codec == codec)
            r = &x;
    // Thrown before the descriptor is touched, so it keeps its former contents.
    if (!r)
        throw std::logic_error("codec not supported");
    setupVideoTrackDescriptor(d, codec, r->w, r->h, timeScale, 0, array, 0);
    setCodecFields(d, 1, FCC("appl"), 0, 1023, r->name);
    addFielExtension(d, array, capacity, r->w, r->h, r->interlaced);
    addColrExtension(d, array, capacity, 0, r->w, r->h);
    // Taken from the row because addClapExtension and addPaspExtension know only the two 720-wide
    // sizes and would give the HD formats no aperture and square pixels. Four slots are needed for
    // each codec here.
    addExtension(d, array, capacity, FCC("clap"), r->clap, 32);
    addExtension(d, array, capacity, FCC("pasp"), r->pasp, 8);
}

void SetupAACAudioTrackDescriptor(AudioDescriptor* d, unsigned channels, unsigned sampleRate, unsigned bitRateKbps,
                                  const unsigned char* config, unsigned long configSize)
{
    // Holds the configuration made here when the caller has none. It is copied into the wave block
    // before the function returns, so no pointer to it survives.
    unsigned char built[2];
    if (config && configSize > 127)
        throw std::out_of_range("No more than 7bits of size for extracodec data");
    if (!config || configSize == 0) {
        int index = aacRateIndex(sampleRate);
        // The bytes built below state two channels, so other counts need a configuration from the
        // caller. Both argument checks come before the first allocation and before d is changed.
        if (channels != 2 || index < 0)
            throw std::invalid_argument("could not interpret args as sample description");
        // Five bits of object type 2 (AAC-LC), four of rate index, four of channel count, three
        // zero bits. 48000 has index 3 and gives 0x11 0x90; 44100 has index 4 and gives 0x12 0x10.
        built[0] = uint8_t(0x10 | (index >> 1));
        built[1] = uint8_t(((index & 1) << 7) | 0x10);
        config = built;
        configSize = 2;
    }
    const size_t L = configSize;
    // The 81 bytes around the configuration are frma (12), an inner mp4a (12), the rest of esds
    // (49) and the terminator (8). Two configuration bytes make a block of 83. The descriptor owns
    // it until ReleaseAACAudioTrackDescriptor.
    uint8_t* wave = new uint8_t[L + 81];
    std::memset(wave, 0, L + 81);
    uint8_t* p = wave;
    putBE32(p, 12);
    putBE32(p + 4, FCC("frma"));
    putBE32(p + 8, FCC("mp4a"));
    p += 12;
    putBE32(p, 12);
    putBE32(p + 4, FCC("mp4a"));
    p += 12;
    // The esds size covers its 8-byte header, 4 bytes of version and flags, a 5-byte tag and
    // length, and L + 32 bytes of content. Changing one descriptor below means adjusting this size
    // and the lengths of the descriptors enclosing it.
    putBE32(p, uint32_t(L + 49));
    putBE32(p + 4, FCC("esds"));
    p += 8;
    p += 4; // version and flags
    *p++ = 3;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = uint8_t(L + 32);
    // Two bytes of stream id and one of flags stay zero from the memset. GetAACDecoderSpecificData
    // skips the same three bytes.
    p += 3; // ES id, flags
    *p++ = 4;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = uint8_t(L + 18);
    *p++ = 0x40;
    *p++ = 0x15;
    *p++ = 0x00;
    *p++ = 0x18;
    *p++ = 0x00;
    // Maximum and average rate in bits per second, both from the one figure: 128 kbps is written
    // as 128000 twice.
    putBE32(p, bitRateKbps * 1000);
    putBE32(p + 4, bitRateKbps * 1000);
    p += 8;
    *p++ = 5;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = uint8_t(L);
    std::memcpy(p, config, L);
    p += L;
    *p++ = 6;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = 0x80;
    *p++ = 1;
    *p++ = 2;
    // The terminator closes the wave atom's list of children: size 8, type 0.
    putBE32(p, 8);
    putBE32(p + 4, 0);

    // A single object, not an array, to match the plain delete in the release function. Setting up
    // the same descriptor again needs a release first, since the old pointers are overwritten
    // here.
    MediaDescriptorExtension* ext = new MediaDescriptorExtension();
    ext->type = FCC("wave");
    ext->data = wave;
    ext->size = L + 81;
    d->mediaType = 1;
    d->channels = channels;
    d->sampleRate = sampleRate;
    d->extensions = ext;
    d->extensionCount = 1;
    d->constantSampleSize = 0;
    if (sampleRate > 65535) {
        // The 16.16 rate of a version-1 entry cannot hold it.
        soundEntryV2(d, FCC("mp4a"), sampleRate, channels, 0, 0, 0, 1024);
        return;
    }
    soundEntryHead(d, FCC("mp4a"), 1, 52);
    d->entryVersion = 1;
    uint8_t* e = d->sampleEntry;
    putBE16(e + 24, uint16_t(channels));
    putBE16(e + 26, 16);
    putBE16(e + 28, uint16_t(-2));
    putBE16(e + 30, 0);
    // The rate is at most 65535 here, so the helper cannot return 0 for an oversized one. The 1024
    // after it is the number of samples in an AAC packet.
    putBE32(e + 32, soundRate1616(sampleRate));
    putBE32(e + 36, 1024);
}

void SetupAACAudioTrackDescriptor(AudioDescriptor* d, unsigned channels, unsigned sampleRate, unsigned bitRateKbps,
                                  const unsigned short* config)
{
    // The two bytes are taken in memory order, not as a number, so the caller must store them as
    // they appear in the stream. Null gives size 0 and leads to the built-in stereo configuration.
    SetupAACAudioTrackDescriptor(d, channels, sampleRate, bitRateKbps,
                                 reinterpret_cast<const unsigned char*>(config), config ? 2 : 0);
}

void ReleaseAACAudioTrackDescriptor(AudioDescriptor* d)
{
    // The block was allocated as uint8_t[] and has to be freed as that type. Use this only on AAC
    // descriptors: the PCM set-up stores the caller's own array. Clearing the pointer makes a
    // second call harmless.
    if (d->extensions && d->extensionCount && d->extensions[0].type == FCC("wave"))
        delete[] static_cast<const uint8_t*>(d->extensions[0].data);
    delete d->extensions;
    d->extensions = nullptr;
    d->extensionCount = 0;
}

void SetupLPCMAudioTrackDescriptor(AudioDescriptor* d, AudioCodec codec, Endianness endianness,
                                   unsigned bits, unsigned channels, unsigned rate, MediaDescriptorExtension* array,
                                   unsigned capacity)
{
    d->mediaType = 1;
    d->bitsPerSample = bits;
    d->channels = channels;
    d->sampleRate = rate;
    d->extensions = array;
    d->extensionCount = 0;
    // A version 1 entry describes PCM as samples of one unit each; the version 2 path below
    // replaces this with the bytes of a whole frame.
    d->constantSampleSize = 1;
    const bool plain = codec == FCC("fl32") || codec == FCC("lpcm") || codec == FCC("raw ");
    const bool little = endianness == LittleEndian;
    // Version 1 serves plain PCM of at most two channels and 65535 Hz. Six channels, 96 kHz or
    // another codec go on to version 2.
    if (plain && channels <= 2 && rate <= 65535) {
        uint32_t format = 0;
        if (codec == FCC("fl32") && bits == 32)
            format = FCC("fl32");
        else if (codec == FCC("fl32") && bits == 64)
            format = FCC("fl64");
        else if (bits == 24)
            format = FCC("in24");
        else if (bits == 16)
            format = little ? FCC("sowt") : FCC("twos");
        else if (bits == 32)
            format = FCC("in32");
        else if (bits == 8)
            format = FCC("raw ");
        soundEntryHead(d, format, 1, 52);
        d->entryVersion = 1;
        uint8_t* e = d->sampleEntry;
        putBE16(e + 24, uint16_t(channels));
        putBE16(e + 26, 16);
        putBE16(e + 28, uint16_t(-1));
        putBE32(e + 32, soundRate1616(rate));
        putBE32(e + 36, 1);
        // Bytes per packet of one channel, then bytes per frame: 24-bit stereo gives 3 and 6.
        putBE32(e + 40, bits / 8);
        putBE32(e + 44, bits / 8 * channels);
        putBE32(e + 48, 2);
        // 'in24', 'in32' and float samples are big-endian unless an 'enda' flag says otherwise, so
        // little-endian ones need the wave atom. 16-bit needs none, as 'sowt' and 'twos' already
        // tell the order.
        if (little && bits == 32 && codec != FCC("fl32"))
            addExtension(d, array, capacity, FCC("wave"), kWaveIn32, 30);
        else if (little && bits == 24)
            addExtension(d, array, capacity, FCC("wave"), kWaveIn24, 30);
        else if (codec == FCC("fl32"))
            addExtension(d, array, capacity, FCC("wave"), little ? kWaveFloatLE : kWaveFloatBE, 30);
        return;
    }
    // Core Audio format flags: 1 float, 2 big-endian, 4 signed integer, 8 packed. Little-endian
    // 'lpcm' is 4 + 8 = 12, and the big-endian form becomes 14.
    uint32_t flags = codec == FCC("lpcm") ? 12 : codec == FCC("fl32") ? 9 : codec == FCC("raw ") ? 8 : 0;
    if (!little)
        flags |= 2;
    d->constantSampleSize = bits / 8 * channels;
    // Plain formats are all written as 'lpcm' and told apart by the flags. One packet is one
    // frame: six channels of 24 bits make 18 bytes.
    soundEntryV2(d, plain ? FCC("lpcm") : codec, rate, channels, plain ? bits : 0, flags, bits / 8 * channels, 1);
}

unsigned char ByteStreamReader::readByte()
{
    if (mPos >= mBytes.size())
        throw std::out_of_range("ByteStreamReader::readByte: Attempted to read beyond the end of the byte stream");
    return mBytes[mPos++];
}

void ByteStreamReader::skipBytes(size_t n)
{
    // Comparing with what is left, rather than testing mPos + n, avoids overflow for a huge n. The
    // subtraction cannot go below zero because mPos never passes the size.
    if (n > mBytes.size() - mPos)
        throw std::out_of_range("ByteStreamReader::skipBytes: Attempted to skip bytes beyond the end of the byte stream");
    mPos += n;
}

std::vector<unsigned char> ByteStreamReader::readBytes(size_t n)
{
    if (n > mBytes.size() - mPos)
        throw std::out_of_range("ByteStreamReader::getBytes: Attempted to get bytes beyond the end of the byte stream");
    std::vector<unsigned char> out(mBytes.begin() + long(mPos), mBytes.begin() + long(mPos + n));
    mPos += n;
    return out;
}

namespace {
size_t readDescriptorLength(ByteStreamReader& r)
{
    size_t len = 0;
    // Seven bits per byte, highest first, until a byte has its top bit clear or four are read:
    // 0x80 0x80 0x80 0x22 gives 34, and so does 0x22 alone.
    for (int i = 0; i < 4; ++i) {
        unsigned char b = r.readByte();
        len = (len << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return len;
}
} // namespace

std::vector<unsigned char> GetAACDecoderSpecificData(const std::vector<unsigned char>& esds)
{
    // The input starts at the version byte, behind the atom's size and type. A wrong tag throws
    // runtime_error; data that ends early throws out_of_range from the reader.
    ByteStreamReader r(esds);
    if (r.readByte() != 0)
        throw std::runtime_error("Invalid esds version");
    r.skipBytes(3);
    if (r.readByte() != 3)
        throw std::runtime_error("Invalid description tag");
    // The length is read only to step over it, since one to four bytes may hold it.
    readDescriptorLength(r);
    r.skipBytes(3);
    if (r.readByte() != 4)
        throw std::runtime_error("Invalid decoder tag");
    readDescriptorLength(r);
    if (r.readByte() != 0x40)
        throw std::runtime_error("Invalid object type");
    // Stream type (1), buffer size (3), maximum rate (4) and average rate (4) lie between the
    // object type and the next tag.
    r.skipBytes(1 + 11);
    if (r.readByte() != 5)
        throw std::runtime_error("Invalid decoder specific tag");
    size_t len = readDescriptorLength(r);
    return r.readBytes(len);
}

} // namespace VynQTMovie
