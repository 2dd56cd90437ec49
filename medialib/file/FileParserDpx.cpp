/*
 * Serves a folder of numbered picture files as one video clip, with one file per frame.
 * parseMetaDataImp must run first: it settles the number range and the name pattern, then
 * parseSeqFormatFromFile reads one file and parseHeader turns its bytes into mFormat,
 * mFrameFileSize and mTimecode. The clip length and video offset queries afterwards work from
 * those members alone and open no file. One header therefore describes the whole sequence, and the
 * DPX and Cineon branches of parseHeader end in a shared step that picks the pixel layout.
 */
#include "FileParserDpx.h"

#include "VynText.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <limits>
#include <vector>

namespace MediaLib {

namespace fs = boost::filesystem;

namespace {

// Reads numbers of a header in the file's byte order; bytes past the block read as 0.
class HeaderReader {
public:
    HeaderReader(const char* data, size_t size, bool swap) : mData(data), mSize(size), mSwap(swap) {}
    // Subtracting after the first test keeps the sum at + n from wrapping round. With a 2048-byte
    // block, at 2046 and n 4, only 2 bytes remain and the answer is false.
    bool has(size_t at, size_t n) const { return at <= mSize && n <= mSize - at; }
    uint8_t u8(size_t at) const { return has(at, 1) ? uint8_t(mData[at]) : 0; }
    uint16_t u16(size_t at) const
    {
        if (!has(at, 2))
            return 0;
        uint16_t v;
        // The copy avoids a misaligned read, since a field may start at any byte of the block.
        std::memcpy(&v, mData + at, 2);
        return mSwap ? uint16_t((v >> 8) | (v << 8)) : v;
    }
    uint32_t u32(size_t at) const
    {
        if (!has(at, 4))
            return 0;
        uint32_t v;
        std::memcpy(&v, mData + at, 4);
        return mSwap ? __builtin_bswap32(v) : v;
    }
    float f32(size_t at) const
    {
        // The bytes are swapped while still an integer; only the finished bit pattern is copied
        // into the float.
        const uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::wstring text(size_t at, size_t n) const
    {
        if (!has(at, n))
            return std::wstring();
        const char* p = mData + at;
        // A text field that fills all its n bytes has no terminator, so the length is bounded here
        // and the std::string copy supplies the terminator that c_str() needs.
        const size_t len = strnlen(p, n);
        return Vyn::Util::Text::utf8_to_wide(std::string(p, len).c_str());
    }

private:
    // Borrowed, not owned: the block must outlive the reader.
    const char* mData;
    size_t mSize;
    bool mSwap;
};

constexpr size_t kDpxHeaderSize = 2048;
constexpr size_t kCineonHeaderSize = 1024;

// Compares character by character without regard to case, so that SHOT_0001.DPX can belong to a
// sequence stored as shot_ and .dpx. The size test comes first because the loop indexes both
// strings by the length of a.
bool sameFolded(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FileParserSeq

FileParserSeq::FileParserSeq(const fs::path& path) : FileParser(path) { mFlags |= ImageSequence; }

std::wstring FileParserSeq::getName() const { return pathWide(getFolder().filename()); }

bool FileParserSeq::isOnline() const
{
    boost::system::error_code ec;
    // Online means that the folder exists; the frames in it are not checked.
    return fs::is_directory(getFolder(), ec);
}

bool FileParserSeq::getModifiedTime(long& seconds) const
{
    if (!isOnline())
        return false;
    boost::system::error_code ec;
    // This is the folder's own time, which moves when entries are added or removed but not when a
    // frame is rewritten in place. On failure seconds keeps its old value.
    const std::time_t t = fs::last_write_time(getFolder(), ec);
    if (ec)
        return false;
    seconds = long(t);
    return true;
}

void FileParserSeq::findAdditionalFiles(std::vector<fs::path>& files)
{
    const fs::path folder = getFolder();
    // Looks for a sound file inside the folder that bears the folder's name: for clips/shot that
    // is clips/shot/shot.wav.
    fs::path wav = folder / (folder.filename().string() + ".wav");
    boost::system::error_code ec;
    if (!folder.empty() && fs::is_regular_file(wav, ec))
        files.push_back(wav);
}

void FileParserSeq::getAudioOffset(MediaTimeBase<long long>, ClipOffset& offset)
{
    offset.error = Errors::GeneralFailure;
}

Errors::Error FileParserSeq::getClipLength(MediaTimeBase<long long>& length)
{
    // 100 frames of 1001 at scale 30000 give 100100/30000, about 3.34 seconds.
    length = MediaTimeBase<long long>(mFormat.frameDuration * (long long)mFrameCount, mFormat.frameDurationScale);
    return Errors::NoError;
}

// Maps a time to a frame index by whole division, then to a file number by adding mFirstNumber.
// With a duration of 1001, time 5005 gives index 5, and a sequence starting at 100 yields file
// 105. The exact flag has no effect, as each frame stands alone and is reported as a key frame.
void FileParserSeq::getVideoOffset(MediaTimeBase<long long> time, ClipOffset& out, bool)
{
    out.count = 1;
    out.separateFile = true;
    long long d = mFormat.frameDuration;
    // Converts the frame duration to the caller's timescale: 1001 at 30000 becomes 2002 at 60000.
    // The result is truncated, so a very coarse timescale can give 0, which the test below turns
    // into NotRecognised before it could be a divisor.
    if (time.timescale != mFormat.frameDurationScale && mFormat.frameDurationScale != 0)
        d = (long long)(double(mFormat.frameDuration) * double(time.timescale) / double(mFormat.frameDurationScale));
    out.duration = d;
    if (d <= 0 || time.value < 0) {
        out.error = d <= 0 ? Errors::NotRecognised : Errors::BeyondEnd;
        return;
    }
    const unsigned long long index = (unsigned long long)(time.value / d);
    if (index >= mFrameCount) {
        out.error = Errors::BeyondEnd;
        return;
    }
    // Feeding a number to a format object changes it, so a copy is used and mPattern stays ready
    // for the next call.
    boost::wformat pattern(mPattern);
    try {
        out.path = widePath((pattern % (mFirstNumber + index)).str());
    } catch (const boost::io::format_error&) {
        out.error = Errors::NotRecognised;
        return;
    }
    out.requestedSample = (long long)index;
    out.firstSample = (long long)index;
    out.sampleCount = 1;
    out.isKeyFrame = true;
    // The whole file is one block from offset 0. Its size is the one stated in the header that was
    // parsed, used for each frame alike.
    out.push_back(0, mFrameFileSize, time);
    out.error = Errors::NoError;
}

void FileParserSeq::parseMetaDataImp(std::shared_ptr<MetaDataStore> store)
{
    if (!store) {
        mStatus = Errors::GeneralFailure;
        return;
    }
    store->getFormat(mFormat);
    // Clears both types so that a parse which stops before a pixel layout is matched does not
    // leave an earlier type in place.
    mFormat.image.type = ImageFormat::NoImage;
    mFormat.audio.type = AudioFormat::NoAudio;

    const unsigned long long storedStart = store->getValue<unsigned long long>(L"MediaLib::sequenceStart", 0);
    const long long storedCount = store->getClipFrameCount();
    mTimecode = store->getInTimeCode();
    const std::wstring prefix = store->getSequencePrefix();
    const unsigned digits = store->getSequenceDigits();
    const std::wstring ext = std::wstring(L".") + store->getExtension();
    // Prefix, digits and extension must fill the name exactly: shot_, 4 digits and .dpx make 13
    // characters, so shot_0012.dpx fits and shot_00012.dpx does not.
    const size_t nameLength = prefix.size() + digits + ext.size();

    unsigned long long lowest = std::numeric_limits<uint32_t>::max();
    unsigned long long highest = 0;
    bool found = false;
    const fs::path folder = store->getFilePath();
    boost::system::error_code ec;
    if (fs::is_directory(folder, ec)) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (fs::is_directory(it->status()))
                continue;
            const std::wstring name = pathWide(it->path().filename());
            // The length test must precede the substr calls below, whose start positions it keeps
            // within the name. 19 decimal digits always fit in 64 bits, whereas 20 may not.
            if (name.size() != nameLength || digits == 0 || digits > 19)
                continue;
            if (!sameFolded(name.substr(0, prefix.size()), prefix)
                || !sameFolded(name.substr(prefix.size() + digits), ext))
                continue;
            unsigned long long n = 0;
            bool digitsOnly = true;
            for (size_t i = prefix.size(); i < prefix.size() + digits; ++i) {
                const wchar_t c = name[i];
                if (c < L'0' || c > L'9') {
                    digitsOnly = false;
                    break;
                }
                n = n * 10 + unsigned(c - L'0');
            }
            if (!digitsOnly)
                continue;
            found = true;
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
        }
    }
    // A stored count is enough to go on without matching files; the attempt to read a header then
    // decides the status.
    if (storedCount <= 0 && !found) {
        mStatus = Errors::Offline;
        return;
    }
    if (storedCount <= 0) {
        mFirstNumber = lowest;
        // The count spans lowest to highest, so gaps are counted too: files 10, 11 and 15 give 6
        // frames.
        mFrameCount = highest - lowest + 1;
    } else {
        mFirstNumber = storedStart;
        mFrameCount = (unsigned long long)storedCount;
    }
    boost::wformat name, path;
    store->getFilePatterns(name, path);
    mPattern = path;
    try {
        boost::wformat first(mPattern);
        // Reads the header from the lowest file really present, which may differ from the stored
        // start when the first frames are absent.
        mPath = widePath((first % (found ? lowest : mFirstNumber)).str());
    } catch (const boost::io::format_error&) {
        mStatus = Errors::NotRecognised;
        return;
    }
    mStatus = parseSeqFormatFromFile(store);
    // Writes the range back only when it came from the folder scan; stored values are left as they
    // are. This follows the header parse because parseHeader may have replaced mTimecode.
    if (mStatus == Errors::NoError && storedCount <= 0) {
        store->setValue<unsigned long long>(L"MediaLib::sequenceStart", mFirstNumber);
        store->setValue<long long>(L"MediaLib:clipFrameCount", (long long)mFrameCount);
        store->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", mTimecode);
    }
}

Errors::Error FileParserSeq::parseSeqFormatFromFile(std::shared_ptr<MetaDataStore> store)
{
    boost::system::error_code ec;
    if (!fs::exists(mPath, ec) || ec)
        return Errors::Offline;
    const uintmax_t fileSize = fs::file_size(mPath, ec);
    if (ec)
        return Errors::CannotOpen;
    FILE* f = Vyn::Util::Text::ufopen(pathWide(mPath).c_str(), L"rb");
    if (!f)
        return Errors::CannotOpen;
    const unsigned hint = getHeaderSizeHint();
    // A hint of 0 reads the whole file; never more than 64 MiB of it.
    uintmax_t want = hint ? std::min<uintmax_t>(hint, fileSize) : fileSize;
    // A larger request is refused outright, not cut down to the limit.
    if (want > (64u << 20)) {
        std::fclose(f);
        return Errors::Unsupported;
    }
    // The extra byte keeps the buffer non-empty even for an empty file, which parseHeader then
    // receives with size 0.
    std::vector<char> block(size_t(want) + 1, 0);
    const size_t got = want ? std::fread(block.data(), 1, size_t(want), f) : 0;
    std::fclose(f);
    if (got != want)
        return Errors::FileAccess;
    const Errors::Error e = parseHeader(block.data(), got, store);
    if (e)
        return e;
    if (store)
        store->setFormat(mFormat);
    return Errors::NoError;
}

// ---------------------------------------------------------------------------------------------
// FileParserDpx

Errors::Error FileParserDpx::create(const fs::path& path, std::shared_ptr<FileParser>& out)
{
    out = std::make_shared<FileParserDpx>(path);
    return Errors::NoError;
}

void registerDpxParser()
{
    // Both extensions share one creator, because the signature in the file, not its name, selects
    // the DPX or Cineon branch.
    FileParser::registerParser(L".dpx", &FileParserDpx::create);
    FileParser::registerParser(L".cin", &FileParserDpx::create);
}

// Reads four bytes without a length, so the caller must ensure they exist. The swap value presumes
// a little-endian host: it is true for the signatures of big-endian files. The outputs are written
// only on success.
bool FileParserDpx::isSupported(const char* header, bool& swap, bool& cineon)
{
    if (!header)
        return false;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(header);
    if (std::memcmp(b, "SDPX", 4) == 0) {
        swap = true;
        cineon = false;
    } else if (std::memcmp(b, "XPDS", 4) == 0) {
        swap = false;
        cineon = false;
    } else if (b[0] == 0x80 && b[1] == 0x2A && b[2] == 0x5F && b[3] == 0xD7) {
        swap = true;
        cineon = true;
    } else if (b[0] == 0xD7 && b[1] == 0x5F && b[2] == 0x2A && b[3] == 0x80) {
        swap = false;
        cineon = true;
    } else
        return false;
    return true;
}

// Needs at least 8 readable bytes, and a parseHeader call beforehand, since the size comes from
// mFormat and not from this header. A height of 1080 with rows of 7680 bytes gives 8294400.
Errors::Error FileParserDpx::getDataOffset(const void* header, unsigned& offset, unsigned& size)
{
    bool swap = false, cineon = false;
    if (!isSupported(static_cast<const char*>(header), swap, cineon))
        return Errors::NotRecognised;
    const HeaderReader r(static_cast<const char*>(header), 8, swap);
    offset = r.u32(4);
    uint32_t row = mFormat.image.rowSize;
    if (row == 0)
        row = ImageFormat::naturalRowSize(mFormat.image.type, mFormat.image.width);
    const unsigned long long s = (unsigned long long)mFormat.image.height * row;
    // A product too large for 32 bits is reported as size 0, still with NoError, so callers must
    // handle 0.
    size = s > std::numeric_limits<unsigned>::max() ? 0 : unsigned(s);
    return Errors::NoError;
}

Errors::Error FileParserDpx::parseHeader(const char* header, size_t size, std::shared_ptr<MetaDataStore> store)
{
    bool swap = false, cineon = false;
    // The size test has to come first, as isSupported reads four bytes unchecked.
    if (!header || size < 4 || !isSupported(header, swap, cineon))
        return Errors::NotRecognised;
    if (size < (cineon ? kCineonHeaderSize : kDpxHeaderSize))
        return Errors::FileAccess;
    const HeaderReader r(header, size, swap);
    const bool littleEndianFile = !swap;
    ImageFormat& im = mFormat.image;
    uint32_t descriptor = 0, bits = 0, padding = 0;
    bool fullRange = true;
    if (!cineon) {
        mFormat.container = ClipFormat::DPX;
        mFrameFileSize = r.u32(16);
        im.width = r.u32(772);
        im.height = r.u32(776);
        im.orientation = uint8_t(r.u16(768) & 0xFF);
        descriptor = r.u8(800);
        bits = r.u8(803);
        padding = r.u32(812);
        // All bits set marks a field as undefined, which here means no padding.
        if (padding == 0xFFFFFFFFu)
            padding = 0;
        if (r.u32(1724) != 0xFFFFFFFFu) {
            const float rate = r.f32(1724);
            if (std::isnormal(rate) && rate > 0 && rate < 1e6f) {
                // Rates near 29.97, 23.976 and 59.94 become exact 1001-based fractions. Others are
                // kept to a thousandth: 25.0 becomes 1000/25000. An undefined or implausible rate
                // leaves the duration already in mFormat.
                if (rate > 29.96f && rate < 29.98f) {
                    mFormat.frameDuration = 1001;
                    mFormat.frameDurationScale = 30000;
                } else if (rate > 23.966f && rate < 23.986f) {
                    mFormat.frameDuration = 1001;
                    mFormat.frameDurationScale = 24000;
                } else if (rate > 59.93f && rate < 59.95f) {
                    mFormat.frameDuration = 1001;
                    mFormat.frameDurationScale = 60000;
                } else if ((long long)(double(rate) * 1000) > 0) {
                    mFormat.frameDuration = 1000;
                    mFormat.frameDurationScale = (long long)(double(rate) * 1000);
                }
            }
        }
        const uint8_t standard = r.u8(1930);
        // Scales the 8-bit levels 16 and 235 to the file's depth: 10 bits give a factor of 4,
        // hence 64 and 940. Only that exact pair, or a standard byte other than 0 and 0xFF, makes
        // the picture not full range.
        const double scale = bits >= 8 && bits < 40 ? std::ldexp(1.0, int(bits) - 8) : 1.0;
        const float black = r.f32(1952), white = r.f32(1964);
        // A NaN compares unequal, so it counts as different.
        fullRange = (standard == 0 || standard == 0xFF) && (!(black == 16 * scale) || !(white == 235 * scale));
        const uint32_t tc = r.u32(1920);
        if (tc != 0xFFFFFFFFu) {
            bool valid = true;
            int field[4];
            for (int i = 0; i < 4; ++i) {
                // Each byte holds two decimal digits, hours in the highest: 0x10593023 reads as
                // 10:59:30:23. A nibble above 9, as in 0x1A, rejects the whole value and mTimecode
                // stays as it was.
                const uint8_t b = uint8_t(tc >> (24 - 8 * i));
                if (b >= 0xA0 || (b & 0x0F) > 9)
                    valid = false;
                field[i] = (b >> 4) * 10 + (b & 0x0F);
            }
            if (valid) {
                wchar_t text[32];
                std::swprintf(text, 32, L"%02d:%02d:%02d:%02d", field[0], field[1], field[2], field[3]);
                mTimecode = text;
            }
        }
        const uint32_t interlace = r.u8(1928);
        // Raster sizes not listed here, and values other than 0 and 1, leave fieldOrder unchanged.
        if (interlace == 1) {
            if ((im.width == 1920 && im.height == 1080) || (im.width == 720 && im.height == 576))
                im.fieldOrder = 2;
            else if (im.width == 720 && (im.height == 480 || im.height == 486))
                im.fieldOrder = 3;
        } else if (interlace == 0)
            im.fieldOrder = 1;
        if (store)
            store->setValue<std::wstring>(L"xmpDM:tapeName", r.text(1556, 32));
    } else {
        mFormat.container = ClipFormat::CINEON;
        mFrameFileSize = r.u32(20);
        im.width = r.u32(200);
        im.height = r.u32(204);
        im.orientation = r.u8(192);
        padding = r.u32(684);
        if (padding == 0xFFFFFFFFu)
            padding = 0;
        const unsigned channels = r.u8(193);
        if ((channels != 3 && channels != 4) || r.u8(681) != 5)
            return Errors::Unsupported;
        static const size_t kDesignator[4] = {197, 225, 253, 281};
        int order[4] = {-1, -1, -1, -1}; // 0 alpha, 1 red, 2 green, 3 blue
        for (unsigned i = 0; i < channels; ++i) {
            const uint8_t d = r.u8(kDesignator[i]);
            // A code above 3 becomes -1, which matches none of the accepted orders below and so
            // ends in Unsupported.
            order[i] = d <= 3 ? int(d) : -1;
        }
        // Translates the channel order into the descriptor numbers of the DPX branch, so that one
        // selection below serves both formats.
        if (channels == 3 && order[0] == 1 && order[1] == 2 && order[2] == 3)
            descriptor = 50;
        else if (channels == 4 && order[0] == 1 && order[1] == 2 && order[2] == 3 && order[3] == 0)
            descriptor = 51;
        else if (channels == 4 && order[0] == 0 && order[1] == 3 && order[2] == 2 && order[3] == 1)
            descriptor = 52;
        else
            return Errors::Unsupported;
        // Only the first channel's depth is read; it stands for all of them.
        bits = r.u8(198);
        if (store)
            store->setValue<std::wstring>(L"xmpDM:tapeName", r.text(844, 64));
        fullRange = true;
    }
    unsigned bytesPerPixel = 0;
    if (descriptor == 50 && bits == 8) {
        im.type = ImageFormat::RGB8Bit;
        bytesPerPixel = 3;
    } else if (descriptor == 50 && bits == 10) {
        if (littleEndianFile)
            im.type = fullRange ? ImageFormat::R10L : ImageFormat::R10l;
        else
            im.type = fullRange ? ImageFormat::R10B : ImageFormat::R10b;
        // Three 10-bit samples take 30 bits and share one 32-bit word.
        bytesPerPixel = 4;
    } else if (descriptor == 51 && bits == 8) {
        im.type = ImageFormat::RGBA8Bit;
        bytesPerPixel = 4;
    } else if (descriptor == 52 && bits == 8) {
        im.type = ImageFormat::ABGR8Bit;
        bytesPerPixel = 4;
    } else
        return Errors::Unsupported;
    // Worked out in 64 bits so that a huge width or padding from the header cannot wrap before the
    // range test. A 10-bit row of 1920 pixels with 64 bytes of padding gives 7744.
    const unsigned long long row = (unsigned long long)padding + (unsigned long long)bytesPerPixel * im.width;
    if (row > std::numeric_limits<uint32_t>::max())
        return Errors::Unsupported;
    im.rowSize = uint32_t(row);
    mFormat.audio = AudioFormat();
    return Errors::NoError;
}

} // namespace MediaLib
