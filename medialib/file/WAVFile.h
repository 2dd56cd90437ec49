// RIFF WAVE audio: WAVFile writes a plain file (header, one "fmt " chunk, one "data" chunk);
// WAVParser walks a file's chunks and locates sample frames. Little-endian throughout. No lock.
#pragma once

#include "SimpleFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
// The extensible form: 40 bytes with an extra size of 22.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    uint16_t wValidBitsPerSample;
    uint32_t dwChannelMask;
    uint8_t SubFormat[16];
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "packed WAVEFORMATEX");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "packed WAVEFORMATEXTENSIBLE");

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as stored in a file.
extern const uint8_t kSubtypePcm[16];

class WAVFile {
public:
    // The RIFF sizes are 32-bit: data stops before the RIFF size would pass this.
    static constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFull;

    WAVFile() = default;
    WAVFile(const wchar_t* path, WAVEFORMATEX* format);
    virtual ~WAVFile();

    // 0, or -1 when the file cannot be created or the header not written. An open file is
    // closed first without being finished.
    int open(const wchar_t* path, WAVEFORMATEX* format);
    // The same into a file already made (taken over, closed on failure).
    int open(FILE* f, WAVEFORMATEX* format);
    // Appends the bytes; 0, -1 when no file is open, the write fails or the data would pass
    // the 32-bit RIFF size (nothing is written then). Only bytes that reached the file count.
    int write_sample(void* data, unsigned size);
    // Writes the sizes, syncs the file and closes; -1 when no file is open, the fix-up fails (the
    // file stays open) or the file does not reach the disk.
    int close();
    bool opened() const { return mFile && mFile->isOpen(); }
    uint32_t dataLength() const { return mDataLength; }
    // The open file's descriptor, -1 when none.
    int fd() const;
    // The bytes handed to the file so far (what the stream still buffers left out).
    uint64_t writtenOut() const;

private:
    std::unique_ptr<WFile> mFile;
    uint32_t mDataLength = 0;
    uint32_t mFormatLength = 0;
};

class WAVParser {
public:
    struct Chunk {
        uint32_t code;
        uint64_t position;
        uint32_t length;
    };
    static constexpr uint32_t kMaxChunks = 65536;
    // Chunk headers a walk reads at most (a run of zero padding counts once), so a file of tiny
    // chunks ends the walk in a fraction of a second.
    static constexpr unsigned kMaxHeaders = 4 * kMaxChunks;

    explicit WAVParser(const wchar_t* path);
    virtual ~WAVParser() = default;

    // False when the file does not open, is not RIFF WAVE or holds no "data" chunk. Walks the
    // chunks inside the RIFF's declared size and the file, passing over unknown or invalid codes
    // by their sizes (a run of zero padding in one step), and ends at a chunk that runs past the end
    // or after kMaxHeaders headers.
    bool parse();
    // Chunk headers the last parse read (a run of zero padding counts once).
    unsigned headersRead() const { return mHeadersRead; }
    WAVEFORMATEXTENSIBLE audio_fmt() const { return mFormat; }
    // False when no chunk holds the frame (or the format's block alignment is 0).
    bool locate_audio_chunk(long long frame, unsigned long long& position, long long& remaining);
    // Sample frames; 0 when the format gives no bytes per frame.
    long long audioLength();
    bool isBroadcast() const { return mBroadcast; }
    const std::vector<Chunk>& chunks() const { return mChunks; }

private:
    std::wstring mPath;
    bool mBroadcast = false;
    WAVEFORMATEXTENSIBLE mFormat{};
    std::vector<Chunk> mChunks;
    long long mLength = -1;
    unsigned mHeadersRead = 0;
};
