/*
 * AiffParser walks the chunks once, keeping the format fields, the position of the sound data and
 * a frame count cut to what the file holds; the file is closed again before parse returns.
 * FileParserAiff turns these values into the clip's format in parseMetaDataImp, which has to
 * succeed before lengths or audio offsets are given out. Offsets are then worked out from the
 * frame size alone, without reading the file again.
 */
#include "FileParserAiff.h"

#include "ChunkWalk.h"
#include "VynText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The most significant byte comes first: 00 00 AC 44 gives 44100.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

AiffParser::AiffParser(const wchar_t* path) : mPath(path ? path : L"") {}

bool AiffParser::parse()
{
    FILE* f = Vyn::Util::Text::ufopen(mPath.c_str(), L"rb");
    if (!f)
        return false;
    struct stat st;
    // If the size cannot be read it counts as 0; the walk then finds no chunk and parse fails.
    const unsigned long long fileSize = fstat(fileno(f), &st) == 0 ? (unsigned long long)st.st_size : 0;
    uint8_t h[12];
    if (std::fread(h, 1, 12, f) != 12 || std::memcmp(h, "FORM", 4) != 0 || std::memcmp(h + 8, "AIFF", 4) != 0) {
        std::fclose(f);
        return false;
    }
    bool ok = true, haveData = false;
    unsigned long long dataEnd = 0;
    unsigned long long pos = 12;
    // The form ends at its declared size or the file's end, whichever comes first.
    const unsigned long long formEnd = std::min<unsigned long long>(8ull + be32(h + 4), fileSize);
    mHeadersRead = 0;
    while (ok && pos + 8 <= formEnd && mHeadersRead < kMaxHeaders) {
        if (fseeko(f, off_t(pos), SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8)
            break;
        ++mHeadersRead;
        if (be32(h) == 0 && be32(h + 4) == 0) {
            // Zero padding: empty chunks of code 0, passed over together.
            pos = passZeroHeaders(f, pos, formEnd);
            continue;
        }
        const unsigned long long size = be32(h + 4);
        const unsigned long long body = pos + 8;
        // A chunk past the form's end is the last: its data counts as far as the file holds it.
        const bool last = body + size > formEnd;
        if (std::memcmp(h, "COMM", 4) == 0) {
            // The fields lie at offsets 0 (channels), 2 (frames), 6 (bits) and 8 (the ten-byte
            // rate), so a chunk below 18 bytes is refused.
            uint8_t c[18];
            if (size < 18 || std::fread(c, 1, 18, f) != 18) {
                ok = false;
                break;
            }
            mCommon.channels = int16_t(be16(c));
            mCommon.frames = be32(c + 2);
            mCommon.bits = int16_t(be16(c + 6));
            std::memcpy(mCommon.rate.data(), c + 8, 10);
            // Frame sizes are counted in whole bytes, so a depth such as 12 bits is refused.
            if (mCommon.bits % 8 != 0) {
                ok = false;
                break;
            }
            mLength = mCommon.frames;
            // 16 bits and 2 channels give 4 bytes a frame. The size stays 0 when bits or channels
            // are not positive, and later divisions test for that.
            mFrameSize = mCommon.bits > 0 && mCommon.channels > 0 ? uint32_t(mCommon.bits / 8) * uint32_t(mCommon.channels) : 0;
        } else if (std::memcmp(h, "SSND", 4) == 0) {
            uint8_t s[8];
            // The chunk starts with two numbers, the offset of the first frame and a block size.
            // Only a block size of 0, meaning unaligned data, is accepted.
            if (size < 8 || std::fread(s, 1, 8, f) != 8 || be32(s + 4) != 0) {
                ok = false;
                break;
            }
            // Frames begin after these 8 bytes plus the offset, while the end is still counted
            // from the chunk's body.
            mDataPosition = body + 8 + be32(s);
            dataEnd = std::min(body + size, fileSize);
            haveData = true;
        }
        if (last)
            break;
        // Chunks are padded to an even length: after a body of 5 bytes the next header starts 6
        // bytes on.
        pos = body + size + (size & 1);
    }
    std::fclose(f);
    // Without both the common chunk and sound data there is no audio, however the form opened.
    if (!ok || mLength < 0 || !haveData)
        return false;
    // Frames past the sound data present are not counted: reads stay inside the file.
    if (mLength >= 0) {
        // An offset that points past the data leaves 0 bytes instead of wrapping round. With
        // 4-byte frames, 1000 declared frames and 2000 bytes present, the length becomes 500.
        const unsigned long long bytes = haveData && mDataPosition < dataEnd ? dataEnd - mDataPosition : 0;
        if (mFrameSize)
            mLength = std::min<long long>(mLength, (long long)(bytes / mFrameSize));
    }
    return true;
}

// The outputs are set only on success. remaining counts frames from the given one to the end, that
// one included.
bool AiffParser::locate_audio_chunk(long long frame, unsigned long long& position, long long& remaining) const
{
    if (frame < 0 || frame >= mLength)
        return false;
    position = mDataPosition + (unsigned long long)frame * mFrameSize;
    remaining = mLength - frame;
    return true;
}

// The mantissa's top 32 bits are shifted down by 30 less the exponent byte. For 44100 that byte is
// 14 and the bits are AC440000 in hex; shifted by 16 they give AC44, which is 44100. The last bit
// shifted out rounds the result up.
bool AiffParser::sampleRate(const std::array<uint8_t, 10>& v, uint32_t& rate)
{
    const unsigned E = v[1];
    if ((v[0] & 0x80) || E > 30)
        return false;
    const uint32_t M = be32(v.data() + 2);
    // No bits are dropped here. The general path below would shift by minus one for its rounding
    // bit.
    if (E == 30) {
        rate = M;
        return true;
    }
    const unsigned shift = 30 - E;
    uint32_t r = M >> shift;
    if ((M >> (shift - 1)) & 1)
        ++r;
    rate = r;
    return true;
}

namespace MediaLib {

Errors::Error FileParserAiff::create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out)
{
    // AiffParser's constructor only stores the path, so an unreadable file shows up in
    // parseMetaDataImp, not here.
    out = std::make_shared<FileParserAiff>(path);
    return Errors::NoError;
}

void registerAiffParser() { FileParser::registerParser(L".aif", &FileParserAiff::create); }

FileParserAiff::FileParserAiff(const boost::filesystem::path& path)
    : FileParser(path), mParser(new AiffParser(pathWide(path).c_str()))
{
    mFlags |= KeepFileOpen;
}

void FileParserAiff::parseMetaDataImp(std::shared_ptr<MetaDataStore> store)
{
    // After a success the file is not walked again; the stored format is handed to the new store.
    if (mDone) {
        if (store)
            store->setFormat(mFormat);
        mStatus = Errors::NoError;
        return;
    }
    // Starting from the store's format keeps the fields that are not set below.
    if (store)
        store->getFormat(mFormat);
    if (!mParser->parse()) {
        mStatus = Errors::Unsupported;
        return;
    }
    const AiffParser::Common c = mParser->audio_fmt();
    mFormat.image.type = ImageFormat::NoImage;
    mFormat.audio.type = AudioFormat::NoAudio;
    switch (c.bits) {
    case 8: mFormat.audio.type = AudioFormat::pcm8bit; break;
    case 16: mFormat.audio.type = AudioFormat::pcm16bit; break;
    case 24: mFormat.audio.type = AudioFormat::pcm24bit; break;
    case 32: mFormat.audio.type = AudioFormat::pcm32bit; break;
    default: mStatus = Errors::Unsupported; return;
    }
    uint32_t rate = 0;
    // The rate later serves as timescale and divisor, so 0 is refused. The sample type set above
    // is taken back, leaving no half-filled audio format.
    if (!AiffParser::sampleRate(c.rate, rate) || rate == 0 || c.channels <= 0 || mParser->audioLength() < 0) {
        mFormat.audio.type = AudioFormat::NoAudio;
        mStatus = Errors::NotRecognised;
        return;
    }
    mFormat.audio.channels = uint32_t(c.channels);
    mFormat.audio.sampleRate = rate;
    mFormat.audio.bigEndian = true;
    mFormat.container = ClipFormat::AIF;
    if (store) {
        store->setFormat(mFormat);
        store->setAudioSampleCount((unsigned long long)mParser->audioLength());
    }
    // Set only after each check has passed, so a later call after a failure walks the file again.
    mDone = true;
    mStatus = Errors::NoError;
}

Errors::Error FileParserAiff::getClipLength(MediaTimeBase<long long>& length)
{
    // Without a successful parse there is no length: the parse's error.
    if (!mDone)
        return mStatus != Errors::NoError ? mStatus : Errors::GeneralFailure;
    // The sample rate is the timescale: 88200 frames at 44100 make two seconds.
    length = MediaTimeBase<long long>(std::max<long long>(mParser->audioLength(), 0), mFormat.audio.sampleRate);
    return Errors::NoError;
}

void FileParserAiff::getVideoOffset(MediaTimeBase<long long>, ClipOffset& offset, bool) { offset.error = Errors::GeneralFailure; }

void FileParserAiff::getAudioOffset(MediaTimeBase<long long> time, ClipOffset& out)
{
    if (!mDone || mFormat.audio.type == AudioFormat::NoAudio) {
        out.error = Errors::GeneralFailure;
        return;
    }
    const long long R = mFormat.audio.sampleRate;
    if (time.timescale <= 0) {
        out.error = Errors::NotRecognised;
        return;
    }
    // 50 at timescale 25 with 48000 samples a second gives frame 96000. Equal timescales skip the
    // floating-point step and stay exact.
    const long long s = time.timescale == R ? time.value
                                            : (long long)(double(R) * double(time.value) / double(time.timescale));
    unsigned long long position = 0;
    long long remaining = 0;
    if (!mParser->locate_audio_chunk(s, position, remaining)) {
        out.error = Errors::BeyondEnd;
        return;
    }
    // At most one second, fewer frames near the end, and no more than a 32-bit byte count can
    // hold.
    long long n = std::min(R, remaining);
    if (mParser->frameSize())
        n = std::min<long long>(n, 0xFFFFFFFFll / mParser->frameSize());
    out.push_back((long long)position, unsigned(n) * mParser->frameSize(), time);
    out.count = uint32_t(n);
    // Given in the caller's timescale: 48000 frames at 48000 and timescale 25 last 25.
    out.duration = time.timescale == R ? n : (long long)(double(time.timescale) * double(n) / double(R));
    out.separateFile = false;
    // Bytes per second, such as 4 * 48000 = 192000.
    out.dataInfo = uint32_t(mParser->frameSize() * R);
    out.error = Errors::NoError;
}

} // namespace MediaLib
