// The AVI writer node: one video stream (UYVY, v210, r210, Motion JPEG or BGRA) and at most one
// PCM audio stream; gaps in the video are filled with repeats of the previous frame (at most
// one second of repeats an item), the video is padded to the audio length at close. Write
// errors are latched: 22 for a full disk, 31 for any other, returned from writePacket and close.
#pragma once

#include "AVIFile.h"
#include "FileWriter.h"

#include <memory>
#include <string>

namespace MediaLib {

class MetaDataStore;

class FileWriterAvi : public FileWriter {
public:
    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& out);

    Errors::Error writePacket(MediaData& data) override;
    std::vector<ImageFormat> getImageFormats() override;
    // Segment size of new files (tests shorten it).
    void setSegmentSize(uint64_t size) { mSegmentSize = size; }
    // The clip's metadata into a closed AVI file as an XMP packet (exempi rewrites the header
    // list; the movi data and every index offset stay); toolkit errors end it quietly.
    static void putXmp(const std::string& path, const MetaDataStore& store);

protected:
    explicit FileWriterAvi(const ClipFormat& format) : FileWriter(format) {}

    Errors::Error onOpen() override;
    Errors::Error onClose() override;
    bool isOpened() override { return mFile && mFile->opened(); }

private:
    // Frames in a time difference at timescale q, by the clip's frame duration and timescale.
    long long framesIn(long long difference, long long q) const;
    Errors::Error latched() const;

    std::unique_ptr<AVIFile> mFile;
    MediaTime mNextVideo{0, kDefaultTimescale};
    MediaTime mAudioDuration{0, kDefaultTimescale};
    MediaTime mVideoDuration{0, kDefaultTimescale};
    uint64_t mSegmentSize = AVIFile::kSegmentSize;
    bool mHasAudio = false;
};

} // namespace MediaLib
