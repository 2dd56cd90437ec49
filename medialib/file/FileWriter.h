// The base of every container writer: the factory by container code (writers register their
// maker when the library starts), the stream and target folder being recorded into, the
// free-space check (at least 90,000,000 bytes available to unprivileged processes on the
// folder's volume), the image-sequence numbering mode and the gathered write of a list of media
// buffers. A writer never replaces an existing recording silently: open refuses an existing
// target file, or an image sequence's existing folder, with 5 unless overwrite was asked for;
// then the file is truncated first (a sequence's frames are replaced one by one).
// No lock: the recorder serialises every call on one writer. Held through std::shared_ptr.
#pragma once

#include "MediaBuffer.h"
#include "MediaData.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaPayloads.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace MediaLib {

class MediaStream;

class FileWriter {
public:
    using Maker = std::function<Errors::Error(const ClipFormat& format, std::shared_ptr<BufferPool> pool,
                                              std::shared_ptr<FileWriter>& writer)>;
    // Bytes available on the volume of a path; 0 or the errno of the failed query.
    using VolumeQuery = std::function<int(const std::string& path, uint64_t& available)>;

    static constexpr uint64_t kMinimumFreeSpace = 90000000;

    virtual ~FileWriter();

    // 1 without container, 6 for a container without writer; out untouched on failure.
    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& writer,
                                std::shared_ptr<BufferPool> pool);
    // Sets (or with an empty maker clears) the maker of one writer container code.
    static void registerWriter(uint32_t container, Maker maker);
    // Replaces the volume query (an empty function restores statvfs).
    static void setVolumeQuery(VolumeQuery query);

    void init(std::shared_ptr<FileWriter> self);

    virtual Errors::Error writePacket(MediaData& data) = 0;
    virtual std::vector<ImageFormat> getImageFormats() = 0;
    virtual void getBufferPadding(unsigned& header, unsigned& second);
    // The format the writer stores (the target of an encoder chain).
    const ClipFormat& getFormat() const { return mFormat; }

    // Closes the stream's own file, closes an open previous file, checks the folder's free
    // space (22 below the minimum, 5 when the volume cannot be queried) and the target (5 when
    // it exists and overwrite is off), then onOpen.
    Errors::Error open(std::shared_ptr<MediaStream> stream);
    Errors::Error close();
    // True for a folder that does not exist; false when the query fails.
    bool isEnoughDiskSpaceAvailable(unsigned minimum);
    // The clip's file: folder, clip name and the container's extension.
    std::wstring getClipPath();
    void setSequenceNumbering(CaptureConfig::eSeqNumbering mode) { mSequenceNumbering = mode; }
    CaptureConfig::eSeqNumbering getSequenceNumbering() const { return mSequenceNumbering; }
    // Off by default: an existing target is refused.
    void setOverwrite(bool overwrite) { mOverwrite = overwrite; }
    bool getOverwrite() const { return mOverwrite; }

    // The first buffer of each item, back to back from offset, in one gathered write (more
    // when the system takes fewer buffers at once). 5 when the file cannot be opened, 2 when
    // fewer bytes reached it (22 when the volume had no room). An existing file is not truncated.
    static Errors::Error writeDataToFile(const wchar_t* path, std::vector<MediaData*>& items, uint64_t offset = 0);
    // The same into the open file fd (left open); name is for the log.
    static Errors::Error writeDataToDescriptor(int fd, const std::string& name, std::vector<MediaData*>& items,
                                               uint64_t offset = 0);

protected:
    explicit FileWriter(const ClipFormat& format);

    virtual Errors::Error onOpen() = 0;
    virtual Errors::Error onClose() = 0;
    virtual bool isOpened() = 0;

    // For writers that create their own files: 5 for an existing file while overwrite is off,
    // else an existing file is truncated; 0 when the file may be written.
    Errors::Error prepareTarget(const boost::filesystem::path& file);
    // For an image sequence's folder (the sequence writers check it when they open): 5 when it
    // exists and overwrite is off (or it is no folder), else 0; nothing in it is touched.
    Errors::Error prepareSequenceFolder(const boost::filesystem::path& folder);

    std::shared_ptr<MediaStream> mStream;
    ClipFormat mFormat;
    boost::filesystem::path mClipFolder;
    std::weak_ptr<FileWriter> mSelf;
    CaptureConfig::eSeqNumbering mSequenceNumbering = CaptureConfig::SeqFromZero;

private:
    // 0 and the answer, 22 below minimum, 5 when the query failed; 0 for no folder.
    Errors::Error checkSpace(uint64_t minimum, const char* caller);

    bool mOverwrite = false;
};

} // namespace MediaLib
