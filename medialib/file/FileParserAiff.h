// The AIFF reader: AiffParser reads the COMM and SSND chunks of a FORM AIFF file (AIFC is
// refused) and locates sample frames; FileParserAiff fills the clip's big-endian PCM format and
// sample count and answers audio queries with at most one second each. No lock.
#pragma once

#include "FileParser.h"

#include <array>
#include <memory>
#include <string>

class AiffParser {
public:
    struct Common {
        int16_t channels = 0;
        uint32_t frames = 0;
        int16_t bits = 0;
        std::array<uint8_t, 10> rate{}; // 80-bit extended, big-endian as in the file
    };

    // Chunk headers a walk reads at most (a run of zero padding counts once).
    static constexpr unsigned kMaxHeaders = 262144;

    explicit AiffParser(const wchar_t* path);
    virtual ~AiffParser() = default;

    // False when the file does not open, is not FORM AIFF or lacks a "COMM" or "SSND" chunk.
    // Walks the chunks inside the FORM's declared size and the file, passing over unknown or
    // invalid codes by their sizes (a run of zero padding in one step), and ends at a chunk that
    // runs past the end or after kMaxHeaders headers.
    bool parse();
    // Chunk headers the last parse read (a run of zero padding counts once).
    unsigned headersRead() const { return mHeadersRead; }
    Common audio_fmt() const { return mCommon; }
    bool locate_audio_chunk(long long frame, unsigned long long& position, long long& remaining) const;
    long long audioLength() const { return mLength; }
    uint32_t frameSize() const { return mFrameSize; }
    // The rate of the 80-bit value; false when its exponent is out of range or it is negative.
    static bool sampleRate(const std::array<uint8_t, 10>& value, uint32_t& rate);

private:
    std::wstring mPath;
    Common mCommon;
    long long mLength = -1;
    uint32_t mFrameSize = 0;
    unsigned long long mDataPosition = 0;
    unsigned mHeadersRead = 0;
};

namespace MediaLib {

class FileParserAiff : public FileParser {
public:
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    explicit FileParserAiff(const boost::filesystem::path& path);

    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool exact) override;
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset) override;
    Errors::Error getClipLength(MediaTimeBase<long long>& length) override;
    const AiffParser& parser() const { return *mParser; }

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override;

private:
    std::unique_ptr<AiffParser> mParser;
    bool mDone = false;
};

// Registers the AIFF parser for ".aif".
void registerAiffParser();

} // namespace MediaLib
