/*
 * Writes WAVE files front to back and reads them by walking their chunks. The writer puts out a
 * header with a data size of zero, counts the samples it appends, and on close goes back to fill
 * in both sizes. The parser's walk records the format and the data and silence chunks in file
 * order. The length and frame lookups work from that record alone, so they need a parse first and
 * do not touch the file.
 */
#include "WAVFile.h"

#include "ChunkWalk.h"
#include "VynText.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

const uint8_t kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

namespace {

void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Packs the letters low byte first, as get32 reads them, so the two compare directly: "RIFF" is
// 0x46464952.
constexpr uint32_t code(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 | uint32_t(uint8_t(c[3])) << 24;
}

bool writeAll(FILE* f, const void* data, size_t size) { return std::fwrite(data, 1, size, f) == size; }

} // namespace

WAVFile::WAVFile(const wchar_t* path, WAVEFORMATEX* format) { open(path, format); }

// Finishes the sizes of a file still open; a failure here goes unreported, so a caller that must
// know calls close itself.
WAVFile::~WAVFile()
{
    if (opened())
        close();
}

int WAVFile::open(const wchar_t* path, WAVEFORMATEX* format)
{
    mFile.reset();
    mDataLength = 0;
    mFormatLength = 0;
    if (!path || !format)
        return -1;
    return open(Vyn::Util::Text::ufopen(path, L"wb"), format);
}

int WAVFile::open(FILE* f, WAVEFORMATEX* format)
{
    mFile.reset();
    mDataLength = 0;
    mFormatLength = 0;
    if (!f || !format) {
        if (f)
            std::fclose(f);
        return -1;
    }
    mFile.reset(new WFile(f));
    uint16_t extra = 0;
    std::memcpy(&extra, &format->cbSize, 2);
    mFormatLength = 18u + extra;
    uint8_t head[20];
    std::memcpy(head, "RIFF", 4);
    put32(head + 4, uint32_t(extra) + 42u);
    std::memcpy(head + 8, "WAVEfmt ", 8);
    put32(head + 16, mFormatLength);
    uint8_t tail[8];
    std::memcpy(tail, "data", 4);
    put32(tail + 4, 0);
    // Reads cbSize bytes past the 18-byte structure, so the caller's format must really be that
    // long: with cbSize 22, 40 bytes.
    if (!writeAll(f, head, sizeof head) || !writeAll(f, format, mFormatLength) || !writeAll(f, tail, sizeof tail)) {
        mFile.reset();
        return -1;
    }
    return 0;
}

int WAVFile::write_sample(void* data, unsigned size)
{
    if (!opened())
        return -1;
    // Summed in 64 bits so the check cannot wrap. With an 18-byte format the overhead is 38 bytes,
    // which leaves at most 4294967257 bytes of data.
    if (uint64_t(mDataLength) + size + mFormatLength + 20 > kMaxRiffSize)
        return -1;
    size_t n = std::fwrite(data, 1, size, mFile->get());
    mDataLength += uint32_t(n);
    return n == size ? 0 : -1;
}

int WAVFile::close()
{
    if (!opened())
        return -1;
    FILE* f = mFile->get();
    uint8_t v[4];
    put32(v, mDataLength + mFormatLength + 20);
    if (std::fseek(f, 4, SEEK_SET) != 0 || !writeAll(f, v, 4))
        return -1;
    put32(v, mDataLength);
    // The data size follows 12 bytes of RIFF header, the 8-byte "fmt " header, the format and the
    // "data" code: offset 42 for an 18-byte format.
    if (std::fseek(f, long(mFormatLength) + 24, SEEK_SET) != 0 || !writeAll(f, v, 4))
        return -1;
    // The finished file reaches the disk before anything that counts on it.
    const bool synced = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    int r = mFile->close();
    mFile.reset();
    return r == 0 && synced ? 0 : -1;
}

int WAVFile::fd() const { return opened() ? ::fileno(mFile->get()) : -1; }

uint64_t WAVFile::writtenOut() const
{
    // The fixed 28 bytes are the 20 before the format and the 8-byte "data" header after it.
    const uint64_t all = 28ull + mFormatLength + mDataLength;
    const uint64_t held = opened() ? uint64_t(__fpending(mFile->get())) : 0;
    return held < all ? all - held : 0;
}

WAVParser::WAVParser(const wchar_t* path) : mPath(path ? path : L"") {}

bool WAVParser::parse()
{
    SimpleFile file(Vyn::Util::Text::ufopen(mPath.c_str(), L"rb"));
    FILE* f = file.get();
    if (!f)
        return false;
    if (::fseeko(f, 0, SEEK_END) != 0)
        return false;
    const off_t fileSize = ftello(f);
    std::rewind(f);
    uint8_t riff[12];
    if (std::fread(riff, 1, 12, f) != 12 || get32(riff) != code("RIFF") || get32(riff + 8) != code("WAVE"))
        return false;
    // Clears what an earlier parse left; a length of -1 makes audioLength count again. A file
    // refused above keeps the earlier results.
    mChunks.clear();
    mBroadcast = false;
    mLength = -1;
    std::memset(&mFormat, 0, sizeof mFormat);
    uint64_t at = 12;
    uint8_t h[8];
    // The RIFF ends at its declared size or the file's end, whichever comes first. Every step
    // moves forward by at least the 8-byte header, so the walk ends.
    const uint64_t riffEnd = std::min<uint64_t>(8ull + get32(riff + 4), uint64_t(fileSize));
    mHeadersRead = 0;
    while (at + 8 <= riffEnd && mChunks.size() < kMaxChunks && mHeadersRead < kMaxHeaders) {
        if (::fseeko(f, off_t(at), SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8)
            break;
        ++mHeadersRead;
        const uint32_t id = get32(h);
        if (id == 0 && get32(h + 4) == 0) {
            // Zero padding: empty chunks of code 0, passed over together.
            at = passZeroHeaders(f, at, riffEnd);
            continue;
        }
        const uint32_t size = get32(h + 4);
        const uint64_t body = at + 8;
        // Cannot wrap: the loop condition keeps body within riffEnd, which is at most the file
        // size.
        const uint64_t left = uint64_t(fileSize) - body;
        // Chunks start on even offsets, so a body of 5 bytes is followed by one pad byte and the
        // next header lies 6 bytes on.
        uint64_t next = body + size + (size & 1);
        // A chunk past the RIFF's end is the last (data counts as far as the file holds it),
        // unless the walk goes on inside it.
        bool last = body + size > riffEnd;
        // A short format leaves the fields it lacks at the zeros set above, such as cbSize after
        // 16 bytes. Sizes of 41 to 47 or above 48 are passed over without being read.
        if (id == code("fmt ")) {
            uint8_t raw[48] = {};
            if (size <= 40) {
                if (std::fread(raw, 1, size, f) != size)
                    break;
                std::memcpy(&mFormat, raw, size);
            } else if (size == 48) {
                if (std::fread(raw, 1, 48, f) != 48)
                    break;
                uint8_t fixed[40];
                // Packs the 48-byte form into 40: bytes 28 to 31 and the last four are dropped,
                // which joins the two parts of SubFormat, and cbSize is set to 22 to match.
                std::memcpy(fixed, raw, 24);
                std::memcpy(fixed + 24, raw + 24, 4);
                std::memcpy(fixed + 28, raw + 32, 12);
                fixed[16] = 22;
                fixed[17] = 0;
                std::memcpy(&mFormat, fixed, 40);
            }
        } else if (id == code("data")) {
            // A size past the end (a truncated or unfinished file) counts only what is there.
            const uint32_t length = uint32_t(std::min<uint64_t>(size, left));
            mChunks.push_back({code("data"), body, length});
        } else if (id == code("slnt")) {
            uint8_t c[4];
            if (std::fread(c, 1, 4, f) != 4)
                break;
            // The chunk holds a count of sample frames, turned into bytes by the block alignment,
            // so "fmt " must come earlier: before it the alignment is 0 and the silence has no
            // length.
            const uint64_t bytes = uint64_t(get32(c)) * mFormat.Format.nBlockAlign;
            // Silence longer than a record holds is passed over, as any chunk that cannot be used.
            if (bytes <= std::numeric_limits<uint32_t>::max())
                mChunks.push_back({code("slnt"), body, uint32_t(bytes)});
            next = body + 4;
            last = false;
        } else if (id == code("bext")) {
            mBroadcast = true;
        } else if (id == code("wavl")) {
            // A wave list: go on with the chunks inside it.
            next = body;
            last = false;
        }
        if (last)
            break;
        at = next;
    }
    // No sample data anywhere: not an audio file, however it opened.
    return std::any_of(mChunks.begin(), mChunks.end(), [](const Chunk& c) { return c.code == code("data"); });
}

// Silence counts as well as data: at 176400 bytes a second and a rate of 44100, a frame is 4
// bytes, so 400 bytes of data and 40 of silence make 110 frames. The result is kept until the next
// parse.
long long WAVParser::audioLength()
{
    if (mLength == -1) {
        const uint32_t rate = mFormat.Format.nSamplesPerSec;
        const uint32_t perFrame = rate ? mFormat.Format.nAvgBytesPerSec / rate : 0;
        uint64_t total = 0;
        for (const Chunk& c : mChunks)
            total += c.length;
        mLength = perFrame ? static_cast<long long>(total / perFrame) : 0;
    }
    return mLength;
}

bool WAVParser::locate_audio_chunk(long long frame, unsigned long long& position, long long& remaining)
{
    const uint64_t B = mFormat.Format.nBlockAlign;
    // Set even when the lookup fails. It includes the frame itself, and is negative for a frame
    // beyond the length.
    remaining = audioLength() - frame;
    if (mChunks.empty() || B == 0 || frame < 0)
        return false;
    // The byte just past the frame, counted over all recorded chunks. With 4-byte frames, frame 2
    // ends at 12; in a first data chunk at position 44 it starts at 44 + 8 = 52.
    const uint64_t want = (uint64_t(frame) + 1) * B;
    uint64_t count = 0;
    const Chunk* lastData = nullptr;
    for (const Chunk& c : mChunks) {
        const uint64_t end = count + c.length;
        if (count < want && want <= end) {
            if (c.code == code("data")) {
                position = c.position + uint64_t(frame) * B - count;
                return true;
            }
            // The frame lies in silence, so the last whole frame of the data before it answers: 36
            // bytes into a 40-byte chunk of 4-byte frames. With no such data, the loop goes on to
            // the next data chunk.
            if (lastData) {
                position = lastData->position + (lastData->length / B - 1) * B;
                return true;
            }
        } else if (lastData == nullptr && c.code == code("data") && count >= want) {
            // Silence before the first data: the first frame of that data answers.
            position = c.position;
            return true;
        }
        // Only data with at least one whole frame qualifies, or the length / B - 1 above would
        // wrap.
        if (c.code == code("data") && c.length >= B)
            lastData = &c;
        count = end;
    }
    // The frame lies past the last chunk, or in silence with no data to stand for it.
    return false;
}
