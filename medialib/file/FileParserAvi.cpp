/*
 * AVIParser reads the header list into memory, collects one record per stream with its header,
 * format and index, and falls back on the old idx1 index when no stream has entries of its own.
 * From then on frames and samples are found by looking them up in these in-memory indexes.
 * FileParserAvi checks the format blocks, translates them into the clip's format and converts
 * times into frame or sample numbers for the lookups. parseMetaDataImp therefore has to run before
 * lengths and offsets are asked for.
 */
#include "FileParserAvi.h"

#include "VynLogger.h"

#include "MediaLog.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Largest header list or index chunk read in one piece.
constexpr unsigned long long kMaxRead = 256ull << 20;

// Copying the bytes allows unaligned positions. The value takes the machine's byte order, which
// fits the file's little-endian fields on a little-endian machine.
uint32_t rd32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t rd16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
unsigned long long rd64(const uint8_t* p)
{
    unsigned long long v;
    std::memcpy(&v, p, 8);
    return v;
}
// RIFF chunks are padded to an even length: a size of 5 takes up 6 bytes.
unsigned long long even(unsigned long long v) { return v + (v & 1); }
bool isCode(const uint8_t* p, const char* code) { return std::memcmp(p, code, 4) == 0; }

// Owns the handle and closes it at the end of the scope. Pass get() on rather than copying the
// object, since each copy would close the same handle.
class File {
public:
    explicit File(const std::wstring& path) : mFile(Vyn::Util::Text::ufopen(path.c_str(), L"rb")) {}
    ~File()
    {
        if (mFile)
            std::fclose(mFile);
    }
    FILE* get() const { return mFile; }
    unsigned long long size() const
    {
        struct stat st;
        // A file that did not open has size 0, as has one whose size cannot be read.
        return mFile && fstat(fileno(mFile), &st) == 0 ? (unsigned long long)st.st_size : 0;
    }

private:
    FILE* mFile;
};

// Reads size bytes at position into a zeroed buffer; false when they are not all in the file.
bool readAt(FILE* f, unsigned long long fileSize, unsigned long long position, unsigned long long size,
            std::vector<uint8_t>& out)
{
    // The position is tested first, so that the subtraction cannot wrap. The limit on size keeps a
    // wrong length field from causing a huge allocation.
    if (position > fileSize || size > fileSize - position || size > kMaxRead)
        return false;
    out.assign(size_t(size), 0);
    if (fseeko(f, off_t(position), SEEK_SET) != 0)
        return false;
    return size == 0 || std::fread(out.data(), 1, size_t(size), f) == size_t(size);
}

} // namespace

AVIParser::AVIParser(const wchar_t* path) : mPath(path ? path : L"") {}

bool AVIParser::parse()
{
    File file(mPath);
    FILE* f = file.get();
    if (!f)
        return false;
    const unsigned long long fileSize = file.size();
    std::vector<uint8_t> head;
    if (!readAt(f, fileSize, 0, 24, head))
        return false;
    // The header list's size field is at 16, after the 12-byte RIFF header and the list's code.
    // Its content starts at 20, so the list ends at 20 + H.
    const unsigned long long H = rd32(head.data() + 16);
    if (fileSize < H + 20)
        return false;
    std::vector<uint8_t> buf;
    if (!readAt(f, fileSize, 0, H + 20, buf))
        return false;
    // Copies the main header chunk with its 8-byte code and size, which is why fields below are
    // read at 8 plus their offset. A shorter list fills only part of it.
    if (buf.size() >= 24)
        std::memcpy(mMainHeader.data(), buf.data() + 24, std::min<size_t>(64, buf.size() - 24));
    const uint32_t streamCount = rd32(mMainHeader.data() + 8 + 24);
    const unsigned long long end = std::min<unsigned long long>(20 + even(H), buf.size());
    // The main header's body starts at 32; with its usual 56 bytes the first stream list is
    // expected at 88.
    unsigned long long pos = 32 + even(rd32(mMainHeader.data() + 4));
    while (pos + 8 <= end && mStreams.size() < streamCount) {
        const unsigned long long size = rd32(buf.data() + pos + 4);
        // A chunk that claims more than the list holds ends the walk, and the streams found so far
        // are kept.
        if (size > end - pos - 8)
            break;
        // Other lists and chunks are stepped over without using up a stream number.
        if (isCode(buf.data() + pos, "LIST") && size >= 4 && isCode(buf.data() + pos + 8, "strl"))
            parseStream(buf.data() + pos, size_t(8 + size), f, fileSize);
        pos += 8 + even(size);
    }
    // Has to wait until the streams are read, because the audio stream is known only then.
    fix_broken_audio_format();
    bool anyIndex = false;
    for (const STREAMINFO& s : mStreams)
        anyIndex = anyIndex || !s.index.empty();
    unsigned long long idx1 = 0, length = 0, movi = 0;
    // The old index is used only if no stream got entries from its own index, so entries are not
    // added twice.
    if (!anyIndex && locateOldIndex(f, fileSize, idx1, length, movi)) {
        Vyn::Logger<wchar_t, Vyn::CPthreadMutex>& log = Vyn::WideLogger::instance();
        log << "AVIParser: idx1 chunk found.";
        log.endLine();
        std::vector<uint8_t> old;
        if (readAt(f, fileSize, idx1, length, old))
            parseOldIndex(old, movi);
    }
    // Missing streams or indexes are no failure here; the lookups report them later by returning
    // false.
    return true;
}

// The stream is added before its chunks are read, so its number is its place among the stream
// lists, whatever they contain.
void AVIParser::parseStream(const uint8_t* list, size_t size, FILE* f, unsigned long long fileSize)
{
    const unsigned i = unsigned(mStreams.size());
    mStreams.emplace_back();
    // Skips the list's code, its size and the "strl" type.
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = list + pos;
        const size_t csize = rd32(chunk + 4);
        if (csize > size - pos - 8)
            break;
        STREAMINFO& s = mStreams[i];
        if (isCode(chunk, "strf"))
            s.format.assign(chunk + 8, chunk + 8 + csize);
        else if (isCode(chunk, "indx"))
            parseIndex(s.index, chunk, csize + 8, f, fileSize);
        else if (isCode(chunk, "strh")) {
            // The chunk's code and size are stored too, so the body starts at 8. A short header
            // leaves zeros in the fields it lacks.
            s.header.fill(0);
            std::memcpy(s.header.data(), chunk, std::min<size_t>(64, csize + 8));
            // The body begins with the stream's type. When several streams share a type, the last
            // one is the one used.
            if (isCode(s.header.data() + 8, "auds"))
                mAudio = i;
            else if (isCode(s.header.data() + 8, "vids"))
                mVideo = i;
        }
        pos += size_t(8 + even(csize));
    }
}

// Follows a two-level index: each 16-byte entry of the super index gives the position and size of
// an index chunk elsewhere in the file, whose own entries are appended in order.
void AVIParser::parseIndex(std::vector<INDEXENTRY>& index, const uint8_t* super, size_t size, FILE* f,
                           unsigned long long fileSize)
{
    if (size < 32)
        return;
    // The declared count is limited to what the chunk can hold: 96 bytes have room for (96 - 32) /
    // 16 = 4 entries.
    const unsigned long long inUse = std::min<unsigned long long>(rd32(super + 12), (size - 32) / 16);
    for (unsigned long long e = 0; e < inUse; ++e) {
        const uint8_t* entry = super + 32 + e * 16;
        const unsigned long long position = rd64(entry);
        const uint32_t bytes = rd32(entry + 8);
        std::vector<uint8_t> chunk;
        // An index chunk that is too short or not wholly in the file is passed over, and the
        // remaining ones are still read.
        if (bytes < 32 || !readAt(f, fileSize, position, bytes, chunk))
            continue;
        // Type 1 marks an index of chunks, the only kind whose 8-byte entries are read below.
        if (chunk[11] != 1)
            continue;
        const unsigned long long entries = std::min<unsigned long long>(rd32(chunk.data() + 12), (bytes - 32) / 8);
        // Entries hold 32-bit offsets from this 64-bit base, which lets them reach data beyond 4
        // GiB.
        const unsigned long long base = rd64(chunk.data() + 20);
        index.reserve(index.size() + size_t(entries));
        for (unsigned long long k = 0; k < entries; ++k) {
            const uint8_t* p = chunk.data() + 32 + k * 8;
            // The size is stored with its top bit, which locate_video_frame later splits off as
            // the key frame flag.
            index.push_back({base + rd32(p), rd32(p + 4)});
        }
    }
}

// Walks the top-level chunks by their headers alone, without loading their content. The outputs
// may be used only when it returns true, as movi can be set even if no idx1 follows.
bool AVIParser::locateOldIndex(FILE* f, unsigned long long fileSize, unsigned long long& idx1,
                               unsigned long long& length, unsigned long long& movi)
{
    std::vector<uint8_t> h;
    if (!readAt(f, fileSize, 0, 8, h) || !isCode(h.data(), "RIFF"))
        return false;
    bool haveMovi = false, haveIdx1 = false;
    unsigned long long pos = 12;
    // Ends when no full header is left in the file. Each step moves on by at least 8 bytes, so the
    // walk cannot stand still.
    while (readAt(f, fileSize, pos, 8, h)) {
        const unsigned long long size = rd32(h.data() + 4);
        if (isCode(h.data(), "LIST")) {
            std::vector<uint8_t> type;
            if (readAt(f, fileSize, pos + 8, 4, type) && isCode(type.data(), "movi")) {
                movi = pos;
                haveMovi = true;
            }
        } else if (isCode(h.data(), "idx1")) {
            idx1 = pos;
            // Counts the 8-byte header as well, because parseOldIndex expects the whole chunk.
            length = size + 8;
            haveIdx1 = true;
        }
        if (haveMovi && haveIdx1)
            return true;
        pos += 8 + even(size);
    }
    return false;
}

void AVIParser::parseOldIndex(const std::vector<uint8_t>& idx1, unsigned long long movi)
{
    if (idx1.size() < 8)
        return;
    // Uses the smaller of the declared size and the bytes present, so that entries are not read
    // past the buffer.
    const unsigned long long size = std::min<unsigned long long>(rd32(idx1.data() + 4), idx1.size() - 8);
    if (size < 16)
        return;
    for (unsigned long long e = 0; e < size / 16; ++e) {
        const uint8_t* p = idx1.data() + 8 + e * 16;
        // Offsets count from the "movi" code, 8 bytes into the list, and point at a chunk header
        // of 8 more bytes. With the list at 2000 and an offset of 4, the data starts at 2020.
        const INDEXENTRY entry{movi + 16 + rd32(p + 8), rd32(p + 12)};
        // The last two letters of the chunk's code tell its kind. The stream digits before them
        // are not looked at; entries go to the chosen video or audio stream.
        if (std::memcmp(p + 2, "dc", 2) == 0 || std::memcmp(p + 2, "db", 2) == 0 || std::memcmp(p + 2, "xx", 2) == 0) {
            if (mVideo != kNone)
                mStreams[mVideo].index.push_back(entry);
        } else if (std::memcmp(p + 2, "wb", 2) == 0) {
            if (mAudio != kNone)
                mStreams[mAudio].index.push_back(entry);
        }
    }
}

// Handles an extensible format that declares 30 extra bytes, in which 4 surplus bytes split the
// SubFormat identifier after its first 4. Returns true only if the block was changed.
bool AVIParser::fix_broken_audio_format()
{
    if (mAudio == kNone)
        return false;
    std::vector<uint8_t>& fmt = mStreams[mAudio].format;
    if (fmt.size() < 44 || rd16(fmt.data()) != 0xFFFE || rd16(fmt.data() + 16) != 30)
        return false;
    // The identifier starts at 24, so removing bytes 28 to 31 joins its two parts. The block is
    // then cut to the regular 40 bytes: 18 for the basic format and the 22 written as the extra
    // size.
    fmt.erase(fmt.begin() + 28, fmt.begin() + 32);
    fmt.resize(40, 0);
    const uint16_t extra = 22;
    std::memcpy(fmt.data() + 16, &extra, 2);
    mRepaired = true;
    return true;
}

// The pointer leads into the parser's own stream list, so it must not outlive the parser.
const AVIParser::STREAMINFO* AVIParser::strm_hdr(unsigned i) const
{
    return i < mStreams.size() ? &mStreams[i] : nullptr;
}

const uint8_t* AVIParser::stream_format(unsigned i) const
{
    return i < mStreams.size() ? mStreams[i].format.data() : nullptr;
}

const uint8_t* AVIParser::video_fmt() const { return mVideo != kNone ? stream_format(mVideo) : nullptr; }
const uint8_t* AVIParser::audio_fmt() const { return mAudio != kNone ? stream_format(mAudio) : nullptr; }

// Offsets count from the body of the stream header. The callers use 4 for the handler, 20 for the
// scale, 24 for the rate, 32 for the length and 36 for the suggested buffer size. Fields outside
// the 56-byte body and unknown streams read as 0.
uint32_t AVIParser::headerField(unsigned stream, unsigned offset) const
{
    if (stream >= mStreams.size() || offset + 4 > 56)
        return 0;
    return rd32(mStreams[stream].header.data() + 8 + offset);
}

uint32_t AVIParser::video_fcc() const
{
    if (mVideo == kNone)
        return 0;
    // The handler in the stream header comes first; if it is 0, the compression code in the bitmap
    // header is used.
    const uint32_t handler = headerField(mVideo, 4);
    if (handler)
        return handler;
    const std::vector<uint8_t>& fmt = mStreams[mVideo].format;
    return fmt.size() >= 20 ? rd32(fmt.data() + 16) : 0;
}

uint32_t AVIParser::audio_fcc() const { return mAudio == kNone ? 0 : headerField(mAudio, 4); }

unsigned long long AVIParser::video_size() const
{
    if (mVideo == kNone || mStreams[mVideo].format.size() < 12)
        return 0;
    const uint8_t* f = mStreams[mVideo].format.data();
    // Width in the low 32 bits, height in the high 32 bits.
    return (unsigned long long)rd32(f + 4) | (unsigned long long)rd32(f + 8) << 32;
}

bool AVIParser::locate_video_frame(unsigned n, unsigned long long& position, unsigned& size, bool& notKey) const
{
    if (mVideo == kNone || n >= mStreams[mVideo].index.size())
        return false;
    const INDEXENTRY& e = mStreams[mVideo].index[n];
    position = e.position;
    // The top bit of an index size marks a frame that is not a key frame: 80001000 in hex means
    // 4096 bytes, not key.
    size = e.size & 0x7FFFFFFFu;
    notKey = (e.size & 0x80000000u) != 0;
    return true;
}

// Adds up the samples of the chunks from the start until the wanted one falls inside. With 4-byte
// blocks and chunks of 8000 bytes, sample 2500 is 500 into the second chunk, so position moves on
// by 2000 and size is 6000. The result stops at the chunk's end, as the next chunk may lie
// elsewhere.
bool AVIParser::locate_audio_chunk(unsigned long long sample, unsigned long long& position, unsigned& size) const
{
    if (mAudio == kNone || mStreams[mAudio].index.empty() || mStreams[mAudio].format.size() < 14)
        return false;
    const unsigned B = rd16(mStreams[mAudio].format.data() + 12);
    // A block size of 0 would be a division by zero below.
    if (B == 0)
        return false;
    unsigned long long S = 0;
    for (const INDEXENTRY& e : mStreams[mAudio].index) {
        const unsigned bytes = e.size & 0x7FFFFFFFu;
        const unsigned long long k = bytes / B;
        if (S <= sample && sample < S + k) {
            position = e.position + (sample - S) * B;
            size = unsigned(bytes - (sample - S) * B);
            return true;
        }
        S += k;
    }
    return false;
}

float AVIParser::get_AudioInterleave() const
{
    if (mAudio == kNone || mStreams[mAudio].index.empty())
        return 0;
    const size_t video = mVideo == kNone ? 0 : mStreams[mVideo].index.size();
    // Average number of video frames per audio chunk; 0 without video entries.
    return float(video) / float(mStreams[mAudio].index.size());
}

uint32_t AVIParser::size_of_stream(unsigned i) const
{
    if (i >= mStreams.size())
        return 0;
    uint32_t sum = 0;
    for (const INDEXENTRY& e : mStreams[i].index)
        sum += e.size;
    return sum;
}

uint32_t AVIParser::chunks_in_stream(unsigned i) const
{
    return i < mStreams.size() ? uint32_t(mStreams[i].index.size()) : 0;
}

namespace MediaLib {

namespace {

// The first letter goes into the lowest byte, as rd32 reads a code on a little-endian machine.
uint32_t fcc(const char* c) { return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 | uint32_t(uint8_t(c[3])) << 24; }
uint32_t reversed(uint32_t v) { return __builtin_bswap32(v); }

// Codes are accepted in either byte order. An unknown code gives NoImage, which parseMetaDataImp
// reports as unsupported.
ImageFormat::Formats imageTypeOf(uint32_t code)
{
    static const struct {
        const char* code;
        ImageFormat::Formats type;
    } kTypes[] = {{"r210", ImageFormat::RGB10Bit}, {"R210", ImageFormat::RGB10Bit}, {"v210", ImageFormat::YUV10Bit},
                  {"V210", ImageFormat::YUV10Bit}, {"2vuy", ImageFormat::YUV8Bit},  {"UYVY", ImageFormat::YUV8Bit},
                  {"uyvy", ImageFormat::YUV8Bit},  {"HDYC", ImageFormat::YUV8Bit},  {"hdyc", ImageFormat::YUV8Bit},
                  {"MJPG", ImageFormat::MJPEG},    {"mjpg", ImageFormat::MJPEG}};
    for (const auto& t : kTypes)
        if (code == fcc(t.code) || code == reversed(fcc(t.code)))
            return t.type;
    return ImageFormat::NoImage;
}

} // namespace

Errors::Error FileParserAvi::create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out)
{
    out = std::make_shared<FileParserAvi>(path);
    return Errors::NoError;
}

void registerAviParser() { FileParser::registerParser(L".avi", &FileParserAvi::create); }

FileParserAvi::FileParserAvi(const boost::filesystem::path& path)
    : FileParser(path), mParser(new AVIParser(pathWide(path).c_str()))
{
    mFlags |= KeepFileOpen;
}

void FileParserAvi::parseMetaDataImp(std::shared_ptr<MetaDataStore> store)
{
    if (mParsed) {
        mStatus = Errors::NoError;
        return;
    }
    mParsed = mParser->parse();
    if (!mParsed) {
        mStatus = Errors::Unsupported;
        return;
    }
    // Taken after the parse has succeeded; fields the file does not supply keep the store's
    // values.
    if (store)
        store->getFormat(mFormat);
    mFormat.image.type = ImageFormat::NoImage;
    mFormat.audio.type = AudioFormat::NoAudio;
    mFormat.container = ClipFormat::AVI;
    const unsigned v = mParser->videoStream();
    const unsigned a = mParser->audioStream();
    if (mParser->video_fmt()) {
        // Zeroed first, so that a short format block leaves a height of 0, which is refused below.
        tagBITMAPINFOHEADER bmi{};
        const std::vector<uint8_t>& raw = mParser->strm_hdr(v)->format;
        std::memcpy(&bmi, raw.data(), std::min(raw.size(), sizeof bmi));
        mFormat.image.orientation = 0;
        mFormat.image.fourCC = mParser->video_fcc();
        mFormat.image.type = imageTypeOf(mFormat.image.fourCC);
        if (mFormat.image.type == ImageFormat::NoImage) {
            mStatus = Errors::Unsupported;
            return;
        }
        // Rate over scale is the frame rate, for example 30000 / 1001. A zero in either, or a
        // height of 0, would spoil the divisions that follow.
        const uint32_t scale = mParser->headerField(v, 20), rate = mParser->headerField(v, 24);
        if (bmi.biHeight == 0 || scale == 0 || rate == 0) {
            mStatus = Errors::NotRecognised;
            return;
        }
        mFormat.image.width = uint32_t(bmi.biWidth);
        mFormat.image.height = uint32_t(bmi.biHeight);
        // The height may be negative, which in bitmaps marks rows stored from top to bottom. Going
        // through long long keeps even the smallest value representable. An image of 5529600 bytes
        // and 1080 rows has rows of 5120 bytes; MJPEG has no fixed row size.
        const uint32_t absHeight = uint32_t(std::llabs((long long)bmi.biHeight));
        mFormat.image.rowSize = mFormat.image.type == ImageFormat::MJPEG ? 0 : bmi.biSizeImage / absHeight;
        mFormat.frameDuration = scale;
        mFormat.frameDurationScale = rate;
        if (store) {
            store->setValue<long long>(L"MediaLib:clipFrameCount", (long long)mParser->headerField(v, 32));
            store->updateFromXMPInFile();
        }
    }
    if (mParser->audio_fmt()) {
        WAVEFORMATEXTENSIBLE wf{};
        const std::vector<uint8_t>& raw = mParser->strm_hdr(a)->format;
        std::memcpy(&wf, raw.data(), std::min(raw.size(), sizeof wf));
        const uint16_t bits = wf.Format.wBitsPerSample;
        if (wf.Format.wFormatTag == kWaveFormatExtensible) {
            // Valid bits must be unset or fill the whole sample: 24 valid bits in 32-bit samples
            // are refused. What is not PCM enters the switch as 0 and ends in its default.
            const bool pcm = std::memcmp(wf.SubFormat, kSubtypePcm, 16) == 0
                             && (wf.wValidBitsPerSample == 0 || wf.wValidBitsPerSample == bits);
            switch (pcm ? bits : 0) {
            case 8: mFormat.audio.type = AudioFormat::pcm8bit; break;
            case 16: mFormat.audio.type = AudioFormat::pcm16bit; break;
            case 24: mFormat.audio.type = AudioFormat::pcm24bit; break;
            case 32: mFormat.audio.type = AudioFormat::pcm32bit; break;
            default: mStatus = Errors::Unsupported; return;
            }
        } else if (wf.Format.wFormatTag == kWaveFormatPcm && (bits == 8 || bits == 16))
            mFormat.audio.type = bits == 16 ? AudioFormat::pcm16bit : AudioFormat::pcm8bit;
        else {
            mStatus = Errors::Unsupported;
            return;
        }
        // Both values are divisors later, the block size in locate_audio_chunk and the scale in
        // getAudioOffset.
        if (wf.Format.nBlockAlign == 0 || mParser->headerField(a, 20) == 0) {
            mStatus = Errors::NotRecognised;
            return;
        }
        mFormat.audio.channels = wf.Format.nChannels;
        mFormat.audio.sampleRate = wf.Format.nSamplesPerSec;
        mFormat.audio.bigEndian = false;
        if (store)
            store->setValue<unsigned long long>(L"MediaLib:audioSampleCount", mParser->headerField(a, 32));
    }
    if (store) {
        store->setFormat(mFormat);
        // Runs after the video part because a new time code needs the frame rate. An in time code
        // already in the store is kept, and only the drop-frame flag is derived from it.
        const std::wstring in = store->getInTimeCodeSTR();
        if (!in.empty()) {
            // Without a stored time code format the text decides: a semicolon, as in 01:00:00;00,
            // means drop frame.
            const bool drop = !store->getTimeCodeFormat().empty()
                                  ? Vyn::Util::tcfIsDrop(store->getInTimeCodeAsTc().format)
                                  : in.find(L';') != std::wstring::npos;
            store->setValue<bool>(L"MediaLib:isDropFrame", drop);
        } else {
            // With no frame duration the format stays none.
            Vyn::Util::TimeCodeFormat tcf = Vyn::Util::tcfNone;
            if (mFormat.frameDuration != 0)
                tcf = Vyn::Util::tcfFromFps(double(mFormat.frameDurationScale) / double(mFormat.frameDuration),
                                            store->getIsDropFrame());
            store->setInTimeCodeWithTc(Vyn::Util::CTimeCode(tcf));
        }
    }
    mStatus = Errors::NoError;
}

Errors::Error FileParserAvi::getClipLength(MediaTimeBase<long long>& length)
{
    const unsigned v = mParser->videoStream();
    if (!mParsed || v == AVIParser::kNone)
        return Errors::GeneralFailure;
    const long long scale = mParser->headerField(v, 20), rate = mParser->headerField(v, 24);
    // Each frame lasts scale units of 1 / rate seconds: 300 frames at 30000 / 1001 give 300300 at
    // timescale 30000.
    long long value = scale * (long long)mParser->headerField(v, 32);
    long long timescale = rate;
    if (rate != mFormat.frameDurationScale && rate != 0) {
        value = (long long)(double(value) * double(mFormat.frameDurationScale) / double(rate));
        timescale = mFormat.frameDurationScale;
    }
    // Rounds up to whole frames: with a frame duration of 1001, a value of 1500 becomes 2002.
    if (mFormat.frameDuration > 0)
        value = (long long)(std::ceil(double(value) / double(mFormat.frameDuration)) * double(mFormat.frameDuration));
    length = MediaTimeBase<long long>(value, timescale);
    return Errors::NoError;
}

void FileParserAvi::getVideoOffset(MediaTimeBase<long long> time, ClipOffset& out, bool)
{
    const unsigned v = mParser->videoStream();
    if (mFormat.image.type == ImageFormat::NoImage || !mParsed || v == AVIParser::kNone) {
        out.error = Errors::GeneralFailure;
        return;
    }
    const long long D = mFormat.frameDuration, T = mFormat.frameDurationScale;
    // A negative time is reported as outside the clip; unusable rates or timescales count as a bad
    // format.
    if (D <= 0 || T <= 0 || time.timescale <= 0 || time.value < 0) {
        out.error = time.value < 0 ? Errors::BeyondEnd : Errors::NotRecognised;
        return;
    }
    // Whole-number division is used where the units allow it. At equal timescales 2002 / 1001 is
    // frame 2. A timescale such as 24000 matches a rate written as 2997 / 125, so 1001 units make
    // one frame. Other timescales go through floating point.
    long long n;
    if (time.timescale == T)
        n = time.value / D;
    else if (std::fabs(float(time.timescale) / 1001.f - float(T) / float(D)) < 0.01f)
        n = time.value / 1001;
    else
        n = (long long)((double(time.value) * double(T)) / (double(time.timescale) * double(D)));
    unsigned long long position = 0;
    unsigned size = 0;
    bool notKey = false;
    // The upper limit comes before the cast, as a larger number would wrap round to some other
    // frame.
    if (n < 0 || n > 0xFFFFFFFFll || !mParser->locate_video_frame(unsigned(n), position, size, notKey)) {
        out.error = Errors::BeyondEnd;
        return;
    }
    out.requestedSample = n;
    out.count = 1;
    // Expressed in the caller's timescale: one frame at 25 a second lasts 2 at timescale 50.
    out.duration = time.timescale == T ? D : (long long)(double(D) * double(time.timescale) / double(T));
    out.separateFile = false;
    out.dataInfo = mParser->headerField(v, 36);
    // An empty frame, or one larger than the stream's suggested buffer size, is reported as
    // offline with no position, though count and duration stay filled in.
    if (size != 0 && size <= out.dataInfo) {
        out.push_back((long long)position, size, time);
        out.error = Errors::NoError;
    } else
        out.error = Errors::Offline;
}

void FileParserAvi::getAudioOffset(MediaTimeBase<long long> time, ClipOffset& out)
{
    const unsigned a = mParser->audioStream();
    if (mFormat.audio.type == AudioFormat::NoAudio || !mParsed || a == AVIParser::kNone) {
        out.error = Errors::GeneralFailure;
        return;
    }
    const double rate = mParser->headerField(a, 24), scale = mParser->headerField(a, 20);
    if (scale == 0 || time.timescale <= 0 || time.value < 0) {
        out.error = time.value < 0 ? Errors::BeyondEnd : Errors::NotRecognised;
        return;
    }
    // Rate over scale gives samples per second: 192000 / 4 and 48000 / 1 both put time 50 at
    // timescale 25 at sample 96000.
    const double s = std::trunc(double(time.value) * rate / (scale * double(time.timescale)));
    unsigned long long position = 0;
    unsigned size = 0;
    // The condition is written so that a value that is not a number fails too. The upper limit
    // lies just below 2 to the power of 64, which keeps the cast in range.
    if (!(s >= 0 && s < 1.8e19) || !mParser->locate_audio_chunk((unsigned long long)s, position, size)) {
        out.error = Errors::BeyondEnd;
        return;
    }
    WAVEFORMATEX wf{};
    const std::vector<uint8_t>& raw = mParser->strm_hdr(a)->format;
    std::memcpy(&wf, raw.data(), std::min(raw.size(), sizeof wf));
    out.push_back((long long)position, size, time);
    // Covers only the rest of one indexed chunk, so a caller that needs more asks again from the
    // end of this stretch. For 1920 samples at 48000 and timescale 25 the duration is 1.
    out.count = wf.nBlockAlign ? size / wf.nBlockAlign : 0;
    out.duration = wf.nSamplesPerSec ? uint32_t(double(time.timescale) * out.count / wf.nSamplesPerSec) : 0;
    out.separateFile = false;
    out.dataInfo = mParser->headerField(a, 36);
    out.error = Errors::NoError;
}

} // namespace MediaLib
