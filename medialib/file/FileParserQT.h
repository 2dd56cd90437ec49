// The container parser for ".mov" and ".mp4": reads the movie through the QuickTime reader,
// describes the clip in the metadata store (codec, size, rate, colour vote, field order, light
// levels, audio merged over agreeing tracks, frame and sample counts, start timecode,
// production metadata, XMP) and answers where each frame, GOP or audio block lies and which
// decoder set-up data (avcC/hvcC, the sample description, esds) the codecs need. Only the first
// video track and the first timecode track are used. No lock: the media stream serialises calls.
#pragma once

#include "FileParser.h"
#include "QTFile.h"

#include <memory>

namespace MediaLib {

class FileParserQT : public FileParser {
public:
    static Errors::Error create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out);
    explicit FileParserQT(const boost::filesystem::path& path);
    ~FileParserQT() override;

    bool IsVideoActive() const;
    bool IsAudioActive() const;

    void getVideoOffset(MediaTimeBase<long long> time, ClipOffset& out, bool wholeGop) override;
    void getAudioOffset(MediaTimeBase<long long> time, ClipOffset& out) override;
    Errors::Error getClipLength(MediaTimeBase<long long>& length) override;
    Errors::Error clipTimeToMediaTime(const MediaTimeBase<long long>& in, MediaTimeBase<long long>& out) override;
    Errors::Error getVideoDisplayTime(const MediaTimeBase<long long>& in, MediaTimeBase<long long>& out) override;
    bool getCodecParameters(ImageFormat::Formats format, GenericCodecDescriptor& descriptor) override;
    bool getCodecParameters(MovDecoderParameters& parameters) override;
    bool getCodecParameters(Mp4aDecoderParameters& parameters) override;

    const Vyn::QT::Movie* movie() const { return mMovie.get(); }
    long long frameCount() const { return mFrameCount; }

    // A GOP longer than this is refused rather than listed frame by frame.
    static constexpr long long kMaxGopFrames = 1 << 20;

protected:
    void parseMetaDataImp(std::shared_ptr<MetaDataStore> store) override;

private:
    // The frame index of a media time in the clip's frame rate; -1 for an unusable time.
    long long frameIndex(const MediaTimeBase<long long>& time) const;
    void parseVideo(const std::shared_ptr<MetaDataStore>& store);
    void parseAudio(const std::shared_ptr<MetaDataStore>& store);
    void parseTimeCode(const std::shared_ptr<MetaDataStore>& store);

    std::unique_ptr<Vyn::QT::Movie> mMovie;
    long long mFrameCount = -1;
};

// Registers the QuickTime parser for ".mov" and ".mp4".
void registerQTParser();

} // namespace MediaLib
