// The QuickTime (102) and MP4 (103) recorders' writers: both drive one movie writer through
// FileWriterISOBaseMedia, with a video track, an optional audio track and a one-sample timecode
// track, the clip's logging metadata as 'mdta' keys, every media item appended without copying and
// its buffer let go once its bytes are on disk. The movie starts at its first picture's
// presentation time: sound that comes before the first picture (the recorder writes the two from
// separate workers) waits for it, up to 10 s of sound; sound timed before the first picture is kept
// in the track but not played (its edit starts at the picture). The first write error is kept and
// reported: 22 for a full disk, 31 for any other failure, on every later writePacket and at close
// (37 there when the movie cannot be finished). After the movie is finished the clip's XMP packet
// is put into the file and synced, and only then is the journal removed. While the movie is written
// its journal lies beside it (".NAME.journal"), from which the next start finishes a take whose
// program died.
#pragma once

#include "FileWriter.h"
#include "QTMovieWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MediaLib {

struct VideoMode {
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t timeScale = 0;
    int64_t frameDuration = 0;
    uint32_t scan = 0; // 0 progressive, 1 upper field first, 2 lower field first
};

class FileWriterISOBaseMedia {
public:
    // Sizes the movie writer uses; tests shrink the preallocation to see the header move.
    static void setPreallocationSize(unsigned long long bytes);
    // Puts an XMP packet (serialised RDF) into a finished movie file and syncs it; false when it
    // could not.
    static bool putXmpPacket(const std::string& path, const std::string& packet);
    // True when the file holds an XMP packet.
    static bool hasXmpPacket(const std::string& path);
    // True when the file's top-level atoms end where it ends, a 'moov' among them: a finished movie.
    static bool isWholeMovie(const std::string& path);

    virtual ~FileWriterISOBaseMedia();

protected:
    FileWriterISOBaseMedia();

    // 5 for an existing file unless overwrite is true (the file is then replaced).
    Errors::Error open(ClipFormat& format, std::shared_ptr<MediaStream>& stream, const unsigned char* aacConfig,
                       unsigned aacConfigSize, bool mp4, bool overwrite);
    bool addVideo(uint32_t codec, ImageFormat& image, VideoMode& mode, const unsigned char* config,
                  unsigned configSize, bool lengthPrefixConversion);
    bool addAudio();
    bool addTimecode(unsigned value, bool dropFrame, const char* reelName);
    bool addMetadata(const char* key, const char* text);
    Errors::Error writePacket(MediaData& item);
    // Finishes the movie (the last data, the final header, the cut); 37 when it cannot be
    // finished (or was changed under its writer), else the latched write error (22 for a full
    // disk, 31 otherwise), or 0. A movie finished without an error is handed to `finished` (its
    // XMP goes in there), as a path to the file the writer holds wherever it now lies, before its
    // journal is removed.
    Errors::Error close(const std::function<void(const std::string&)>& finished = nullptr);
    bool hasMovie() const { return mMovie != nullptr; }
    // The open movie file's descriptor, -1 when none.
    int movieDescriptor() const;
    const std::string& filePath() const { return mFilePath; }

private:
    struct WrappedPacket;
    class WriterDelegate;
    class CustomAllocator;

    Errors::Error appendFailed(const std::exception& e, bool io, int code);
    // Rebases the packet on the movie's start and appends it to its track.
    Errors::Error appendPacket(std::unique_ptr<WrappedPacket> p, bool video);
    // Appends the sound held for the first picture; the first error.
    Errors::Error appendHeldAudio();
    void recvVideo(WrappedPacket* p);
    void recvLPCMAudio(WrappedPacket* p);
    void recvMPEG4Audio(WrappedPacket* p);

    ClipFormat mMovieFormat;
    bool mAacSetUp = false;
    bool mLengthPrefix = false;
    MediaTime mOrigin{-1, 30000};
    // Sound that came before the first picture, in arrival order.
    std::vector<std::unique_ptr<WrappedPacket>> mHeldAudio;
    // Per track: how far its media runs ahead of the movie's start (-1 before its first sample).
    int64_t mVideoLead = -1;
    int64_t mAudioLead = -1;
    std::string mFilePath;
    VynQTMovie::MediaDescriptorExtension mVideoExtensions[9];
    VynQTMovie::MediaDescriptorExtension mAudioExtensions[1];
    std::unique_ptr<WriterDelegate> mDelegate;
    std::unique_ptr<VynQTMovie::QTMovieWriter> mMovie;
    VynQTMovie::TrackRecord* mVideoTrack = nullptr;
    VynQTMovie::TrackRecord* mAudioTrack = nullptr;
    VynQTMovie::TrackRecord* mTimecodeTrack = nullptr;
    std::unique_ptr<CustomAllocator> mVideoAllocator;
    std::unique_ptr<CustomAllocator> mAudioAllocator;
    VideoMode mMode;
    VynQTMovie::AudioDescriptor mAudio;
    VynQTMovie::ColorParameters mColour{};
    uint8_t mClli[4] = {};
    uint8_t mClapStore[32] = {};
    uint8_t* mMdcv = nullptr;
    unsigned long mMdcvSize = 0;
    std::vector<uint8_t> mVideoConfig;
    Errors::Error mLatched = Errors::NoError;
    bool mNameTaken = false; // the last open failed on a name another file has
    bool mOverwrite = false; // the open asked for the file of its name to be replaced
};

class FileWriterMov : public FileWriter {
public:
    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& writer,
                                std::shared_ptr<BufferPool> pool);
    // Registers the MOV and MP4 makers with the writer factory.
    static void registerWriters();

protected:
    using FileWriter::FileWriter;
};

class FileWriterMp4 : public FileWriter {
public:
    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& writer,
                                std::shared_ptr<BufferPool> pool);

protected:
    using FileWriter::FileWriter;
};

class FileWriterMovImp final : public FileWriterMov, public FileWriterISOBaseMedia {
public:
    explicit FileWriterMovImp(const ClipFormat& format) : FileWriterMov(format) {}
    ~FileWriterMovImp() override;
    Errors::Error writePacket(MediaData& data) override;
    std::vector<ImageFormat> getImageFormats() override;

protected:
    Errors::Error onOpen() override;
    Errors::Error onClose() override;
    bool isOpened() override { return mOpened; }

private:
    bool mOpened = false;
    bool mDataWritten = false;
};

class FileWriterMp4Imp final : public FileWriterMp4, public FileWriterISOBaseMedia {
public:
    explicit FileWriterMp4Imp(const ClipFormat& format) : FileWriterMp4(format) {}
    ~FileWriterMp4Imp() override;
    Errors::Error writePacket(MediaData& data) override;
    std::vector<ImageFormat> getImageFormats() override;

protected:
    Errors::Error onOpen() override;
    Errors::Error onClose() override;
    bool isOpened() override { return mOpened; }

private:
    bool mOpened = false;
    bool mDataWritten = false;
};

} // namespace MediaLib
