// Image-sequence recording: every video frame into a numbered file of its own inside the clip
// folder, numbers kept in step with media time (dropped frames leave gaps), the layout's header
// in front of each image, and the clip's audio in a WAV file. Every frame file is created new:
// one that exists is refused, or removed first when overwrite was asked for. While the take is
// written its journal beside the folder (".NAME.journal", locked while the take lives) holds the
// take's id and the size of a whole frame file, noted before the first frame of that size is
// written, and how the frame files are named (a mend touches no other file), from which the next
// start tells a frame file the program's end cut short. The folder carries the take's id in a
// hidden file (".NAME.take", the WAV file's identity behind it), made before the journal and
// removed after it; the WAV carries it too, as an extended attribute.
// The writer holds the folder open for the take's life, with a read lock over it (fcntl
// F_OFD_SETLK), and makes the frame files, the take id and a WAV that lies in the folder in the
// folder it holds (a WAV beside the folder in the folder around it, held too): a folder moved on
// its volume mid-take (renamed, or with the folder around it) is finished where it went, and its
// journal goes wherever it lies. The journal's lock and the sound writer's over the WAV are held
// too; a mend leaves a take so held. A journal that leaves its name while the folder keeps its own
// (removed, renamed away, another entry put there) is made again before the next frame, every
// frame size in it; where another entry holds the name the take goes on without one. A take
// found changed under its writer (its folder removed, a frame file replaced or cut, a folder moved
// away from the sound beside it: the take alone, never its journal, tells) takes no more frames
// (31) once the folder goes and its close gives 37, the journal left. A normal close syncs the
// frame files, the WAV and the folder entries before the journal goes.
#pragma once

#include "FileWriter.h"
#include "QTTakeJournal.h"

#include <boost/format.hpp>

#include <sys/types.h>

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace MediaLib {

class FileWriterSeq : public FileWriter {
public:
    Errors::Error writePacket(MediaData& data) override;
    // The number the next frame gets when none is missing, and the first one.
    unsigned getNextNumber() const { return mNextNumber; }
    unsigned getFirstNumber() const { return mFirstNumber; }

    ~FileWriterSeq() override;

protected:
    explicit FileWriterSeq(const ClipFormat& format);

    Errors::Error onOpen() override;
    Errors::Error onClose() override;
    bool isOpened() override { return true; }

    // Writes the header into the frame's first buffer (its header room).
    virtual Errors::Error fillHeader(MediaData& frame, const std::wstring& name, unsigned frameTimecode) = 0;

private:
    long long missingFrames(const MediaTime& start) const;
    // False once the folder or the journal is no longer the one under its name (latched).
    bool takeIsIntact();
    // Every frame file written is still under its name, as long as it was written.
    bool framesAreIntact() const;
    // Before a frame: the journal under its name, made again where it failed or left its name,
    // with every frame size written so far.
    void keepJournal();
    void closeFolder();
    // Writes into the take id file in the folder (made new when create is set); false, logged, on failure.
    bool writeTakeId(off_t at, const uint8_t* block, size_t n, bool create);
    void removeTakeId();
    // Before a frame: the take id file under its name, made again where it was removed or replaced.
    void keepTakeId();
    // A take that ended whole with another file at its journal's name keeps its take id, marked
    // whole, so that no start reads that entry as its journal; otherwise the take id goes.
    void endTakeId();
    // Puts the sound's identity behind the take's id.
    void noteSound();

    struct WrittenFrame {
        unsigned long long number;
        VynQTMovie::FileIdentity identity; // an inode number alone is handed on to the next file made
        uint64_t bytes;
    };

    std::shared_ptr<FileWriter> mAudioWriter;
    unsigned mFirstNumber = 0;
    unsigned mNextNumber = 0;
    unsigned mTimecodeOffset = 0;
    boost::wformat mNamePattern;
    boost::wformat mPathPattern;
    long long mLastEnd = 0;
    long long mLastTimescale = kDefaultTimescale;
    std::unique_ptr<VynQTMovie::TakeJournal> mJournal;
    std::vector<uint64_t> mFrameBytes; // the frame file sizes the journal holds
    bool mRenote = false; // the journal was let go: the one made again takes every size written
    std::string mFolder;
    int mFolderFd = -1; // the take's folder, read-locked while the take is written
    int mParentFd = -1; // the folder it lies in, where a sound beside it is made
    std::string mFolderName;
    std::string mTakeIdName; // the take id file in the folder, until it is removed
    std::vector<uint8_t> mTakeIdBytes; // what it holds
    VynQTMovie::FileIdentity mTakeIdFile; // the one made
    uint8_t mTakeId[16] = {};
    bool mChanged = false;
    bool mSoundInside = false; // the WAV lies in the take's folder (else beside it)
    std::vector<WrittenFrame> mWritten;
};

class FileWriterTGA : public FileWriterSeq {
public:
    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& out);
    // The 18-byte header for the frame's image format; 0.
    static Errors::Error fillHeader(MediaData& frame, void* header);

    std::vector<ImageFormat> getImageFormats() override;
    void getBufferPadding(unsigned& header, unsigned& second) override { header = second = 32; }

protected:
    explicit FileWriterTGA(const ClipFormat& format) : FileWriterSeq(format) {}
    Errors::Error fillHeader(MediaData& frame, const std::wstring& name, unsigned frameTimecode) override;
};

} // namespace MediaLib
