// The AVI reader: AVIParser reads a file's header list and its indexes (OpenDML super and
// standard indexes, else the legacy idx1) once and answers where each video frame and audio
// sample lies; FileParserAvi turns that into the clip format and metadata and answers the media
// stream's offset queries. Every size from the file is checked against its container and the
// file before it is read. No lock: the media stream serialises calls.
#pragma once

#include "AVIFile.h"
#include "FileParser.h"
#include "WAVFile.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class AVIParser {
public:
    struct INDEXENTRY {
        unsigned long long position;
        uint32_t size; // from a standard index bit 31 is kept (set: not a key frame)
    };
    struct STREAMINFO {
        std::array<uint8_t, 64> header{}; // code, size, 56-byte stream header
        std::vector<uint8_t> format;
        std::vector<INDEXENTRY> index;
    };
    static constexpr unsigned kNone = 0xFFFFFFFFu;

    explicit AVIParser(const wchar_t* path);
    virtual ~AVIParser() = default;

    // False when the file does not open or its header list is broken.
    bool parse();

    const uint8_t* video_fmt() const;
    const uint8_t* audio_fmt() const;
    // Sizes of those formats in bytes (at least the structure: shorter formats are zero-filled).
    uint32_t video_fcc() const;
    uint32_t audio_fcc() const;
    unsigned long long video_size() const;
    const STREAMINFO* strm_hdr(unsigned i) const;
    const uint8_t* stream_format(unsigned i) const;
    bool is_broken_audio_fmt() const { return mAudio != kNone && mRepaired; }
    bool locate_video_frame(unsigned n, unsigned long long& position, unsigned& size, bool& notKey) const;
    bool locate_audio_chunk(unsigned long long sample, unsigned long long& position, unsigned& size) const;
    float get_AudioInterleave() const;
    uint32_t size_of_stream(unsigned i) const;
    uint32_t chunks_in_stream(unsigned i) const;
    unsigned videoStream() const { return mVideo; }
    unsigned audioStream() const { return mAudio; }
    // A 32-bit field of a stream header's 56 bytes (by its byte offset in them).
    uint32_t headerField(unsigned stream, unsigned offset) const;

private:
    bool fix_broken_audio_format();
    void parseStream(const uint8_t* list, size_t size, FILE* f, unsigned long long fileSize);
    void parseIndex(std::vector<INDEXENTRY>& index, const uint8_t* super, size_t size, FILE* f,
                    unsigned long long fileSize);
    bool locateOldIndex(FILE* f, unsigned long long fileSize, unsigned long long& idx1, unsigned long long& length,
                        unsigned long long& movi);
    void parseOldIndex(const std::vector<uint8_t>& idx1, unsigned long long movi);

    std::wstring mPath;
    std::array<uint8_t, 64> mMainHeader{};
    std::vector<STREAMINFO> mStreams;
    unsigned mVideo = kNone;
    unsigned mAudio = kNone;
    bool mRepaired = false;
};

namespace MediaLib {

class FileParserAvi : public FileParser {
public:
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    explicit FileParserAvi(const boost::filesystem::path& path);

    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool exact) override;
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset) override;
    Errors::Error getClipLength(MediaTimeBase<long long>& length) override;
    const AVIParser& parser() const { return *mParser; }

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override;

private:
    std::unique_ptr<AVIParser> mParser;
    bool mParsed = false;
};

// Registers the AVI parser for ".avi".
void registerAviParser();

} // namespace MediaLib
