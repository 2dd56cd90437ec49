// Parsers of image-sequence clips: FileParserSeq finds the numbered frame files in the clip's
// folder (gaps count as frames), names the file of any media time, reports the folder's WAV file
// and reads the format from the first frame's header; FileParserDpx reads that header for DPX
// (either byte order) and Cineon. No lock: the media stream serialises calls.
#pragma once

#include "FileParser.h"

#include <boost/format.hpp>

#include <string>

namespace MediaLib {

class FileParserSeq : public FileParser {
public:
    explicit FileParserSeq(const boost::filesystem::path& path);

    Errors::Error parseSeqFormatFromFile(std::shared_ptr<MetaDataStore> store);
    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool exact) override;
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset) override;
    Errors::Error getClipLength(MediaTimeBase<long long>& length) override;
    bool getModifiedTime(long& seconds) const override;
    bool isOnline() const override;
    void findAdditionalFiles(std::vector<boost::filesystem::path>& files) override;

    // The folder holding the frame files, and its name.
    boost::filesystem::path getFolder() const { return mPath.parent_path(); }
    std::wstring getName() const;
    unsigned long long firstNumber() const { return mFirstNumber; }
    unsigned long long frameCount() const { return mFrameCount; }
    uint32_t frameFileSize() const { return mFrameFileSize; }
    const std::wstring& timecodeText() const { return mTimecode; }

    // Bytes to read from the first file (0: all of it).
    virtual unsigned getHeaderSizeHint() = 0;
    virtual Errors::Error parseHeader(const char* header, size_t size, std::shared_ptr<MetaDataStore> store) = 0;

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override;

    uint32_t mFrameFileSize = 0;
    unsigned long long mFirstNumber = 0;
    unsigned long long mFrameCount = 0;
    boost::wformat mPattern;
    std::wstring mTimecode = L"00:00:00:00";
};

class FileParserDpx : public FileParserSeq {
public:
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    explicit FileParserDpx(const boost::filesystem::path& path) : FileParserSeq(path) {}

    // True for the DPX and Cineon magic numbers, with the byte order and layout.
    static bool isSupported(const char* header, bool& swap, bool& cineon);

    unsigned getHeaderSizeHint() override { return 8192; }
    Errors::Error getDataOffset(const void* header, unsigned& offset, unsigned& size) override;
    // header holds size bytes; a whole 2048-byte generic header is required.
    Errors::Error parseHeader(const char* header, size_t size, std::shared_ptr<MetaDataStore> store) override;
};

// Registers the DPX parser for ".dpx" and ".cin".
void registerDpxParser();

} // namespace MediaLib
