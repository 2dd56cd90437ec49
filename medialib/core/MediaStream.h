// One stream of a clip: the stream's metadata store, the media file and the container parser
// that reads it, and the clip format as the metadata says it. A parser is made by extension when
// first needed and made again whenever the file changed on disk (modification time), its path
// changed or the last parse failed. Beside that: a cache of the buffers of one GOP for the file
// reader, and codec set-up records per compressed image type (101 MJPEG ... 111 ProRes Proxy)
// for the decoders, which reach them through ICodecParameters.
// Locks: fileMutex guards the file, the parser and the format's refresh from the file;
// cacheMutex the GOP cache; no operation holds both. The codec slots have a lock of their own,
// taken after fileMutex when the parser is asked. The metadata setters take no lock (the clip
// serialises them under its stream lock). Held through std::shared_ptr.
#pragma once

#include "ClipOffset.h"
#include "FileParser.h"
#include "MediaBuffer.h"
#include "MediaFile.h"
#include "MediaFormats.h"
#include "MediaMetaData.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MediaLib {

class Clip;

class MediaStream : public ICodecParameters {
public:
    // error is the stream's own status (the clip passes 0); a new empty metadata store.
    explicit MediaStream(Errors::Error error = Errors::NoError);
    // Shares the given store (a writer's or a test's stream).
    explicit MediaStream(std::shared_ptr<MetaDataStore> store);
    ~MediaStream() override;

    // The own error when set; else the parser's, with 4 (file off line) read as 0; 0 without parser.
    Errors::Error Status();
    void setError(Errors::Error error) { mError = error; }
    // An image sequence's folder exists, or the stream's file does.
    bool isOnline() const;
    // A parser exists and the file is held (or the image sequence was opened).
    bool isOpenedAndParsed();

    std::shared_ptr<MetaDataStore> getMetaData() const { return mMetaData; }
    // Copies every key of from, leaving out (with a log line) values that a typed read of their
    // key could not convert: those read as their defaults.
    void adoptMetaData(const MetaDataStore& from);

    void setDropFrame(bool drop) { mMetaData->setValue<bool>(L"MediaLib:isDropFrame", drop); }
    bool isDropFrame() const { return mMetaData->getIsDropFrame(); }

    // The metadata's file path as wide text; empty for none.
    void getPath(std::wstring& path) const;
    // Write the folder or the clip name, then reread the metadata from the (new) file.
    void changePath(const std::wstring& folder);
    void changeName(const std::wstring& name);
    // This stream's clip name equals that of the other clip's main stream (exact).
    bool isSame(const std::shared_ptr<Clip>& clip) const;

    void setSequenceStart(unsigned start) { mMetaData->setValue<unsigned>(L"MediaLib::sequenceStart", start); }
    void setSequencePrefix(const std::wstring& prefix)
    {
        mMetaData->setValue<std::wstring>(L"MediaLib:sequencePrefix", prefix);
    }
    void setFrameLength(const MediaTimeBase<long long>& length);
    // "MediaLib:clipSize": the file's bytes, or for a sequence the first image's times the frame count.
    void updateFileSize();

    // Writes the format into the metadata and reads it back, so the stream holds what the
    // metadata can express.
    void setFormat(const ClipFormat& format);
    void copyMetaDataToClipFormat();
    void setColourspace(ImageFormat::Colourspace colourspace);
    const ClipFormat& getFormat() const { return mFormat; }
    ClipFormat getCodecFormat() override { return mFormat; }

    // Parser pass-throughs; 1 (or error 1 in the offset) without a parser.
    Errors::Error getDataOffset(const void* data, unsigned& offset, unsigned& size);
    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool wholeGroup);
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset);
    Errors::Error getVideoDisplayTime(const MediaTimeBase<long long>& media, MediaTimeBase<long long>& display);
    Errors::Error clipTimeToMediaTime(const MediaTimeBase<long long>& clip, MediaTimeBase<long long>& media);
    // The parser's companion files and channel mask (none and 0 without a parser).
    void findAdditionalFiles(std::vector<boost::filesystem::path>& files);
    unsigned short audioMapping();
    std::shared_ptr<FileParser> getParser();

    void refreshFileParser();
    void openFile();
    void closeFile(bool dropParser);
    void updateMetaDataFromFile(bool force);
    // Hands the stream a file and parser opened elsewhere.
    void attachFile(std::shared_ptr<File> file, std::shared_ptr<FileParser> parser);
    // The open file (null when not open), under fileMutex; the file reader reads through it.
    std::shared_ptr<File> getFile();

    // One frame (two seconds in, or the middle of a shorter clip) decoded from the file through
    // its own handle, scaled into buffer as height rows of width BGRA pixels, top row first.
    // 1 when not opened; 13 for a bad size or frame duration, an answer without reads, or a
    // failed conversion or scaling; the buffer is written only from the scaling on. Defined
    // with the file formats (it needs the codecs and the scaler).
    Errors::Error getThumbnail(int width, int height, void* buffer);

    // The GOP cache.
    bool cacheGet(const GopInfo& gop, std::vector<std::shared_ptr<IBuffer>>& out);
    void cacheAdd(const GopInfo& gop, std::vector<std::shared_ptr<IBuffer>>& buffers);
    void cacheClear();

    // Codec parameters by compressed image type; types outside 100 to 111 are refused (false,
    // nothing stored). A get for an empty slot asks the parser and keeps its answer.
    bool setCodecParameters(ImageFormat::Formats type, const GenericCodecDescriptor& descriptor);
    bool getCodecParameters(ImageFormat::Formats type, GenericCodecDescriptor& out) override;
    void setCodecParameters(const Mp4aDecoderParameters& parameters);
    bool getCodecParameters(Mp4aDecoderParameters& out) override;
    bool getCodecParameters(MovDecoderParameters& out) override;

    static constexpr unsigned kCodecSlots = 12;

private:
    std::atomic<Errors::Error> mError; // read without a lock
    std::shared_ptr<MetaDataStore> mMetaData;
    ClipFormat mFormat;
    std::shared_ptr<File> mFile;
    bool mSequenceOpened = false;
    std::shared_ptr<FileParser> mParser;
    std::recursive_mutex mFileMutex;
    std::recursive_mutex mCacheMutex;
    std::mutex mCodecMutex; // the codec slots; taken after mFileMutex
    GopInfo mCachedGop;
    std::vector<std::shared_ptr<IBuffer>> mCachedBuffers;
    std::shared_ptr<Mp4aDecoderParameters> mMp4aParameters;
    std::array<GenericCodecDescriptor, kCodecSlots> mCodecParameters;
};

} // namespace MediaLib
