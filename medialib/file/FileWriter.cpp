/*
 * Makes container writers from a registry of makers, prepares the place a recording goes to and
 * writes lists of buffers into files. Opening runs in a fixed order: the stream's file and any
 * previous output are closed, the folder's free space is checked, an existing target is refused or
 * emptied, and only then does the derived writer's onOpen run. The registry and the volume query
 * are shared by all writers under one lock, while stream, folder and overwrite setting belong to
 * each writer. The gathered write is static and needs no open writer.
 */
#include "FileWriter.h"

#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "VynText.h"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>

#include <fcntl.h>
#include <limits.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace MediaLib {

namespace {

// Guards both the maker map and the volume query. Users copy the function out and call it after
// unlocking; a maker that called registerWriter under this non-recursive mutex would deadlock.
std::mutex gRegistryLock;

// A function-local static exists from its first use, so registrations made during static
// initialisation elsewhere find a constructed map.
std::map<uint32_t, FileWriter::Maker>& makers()
{
    static std::map<uint32_t, FileWriter::Maker> m;
    return m;
}

FileWriter::VolumeQuery& volumeQuery()
{
    static FileWriter::VolumeQuery q;
    return q;
}

int statvfsQuery(const std::string& path, uint64_t& available)
{
    struct statvfs v {};
    // A failure must not return 0, which callers read as a valid answer, hence EIO when errno is
    // empty.
    if (::statvfs(path.c_str(), &v) != 0)
        return errno ? errno : EIO;
    // The product is formed in 128 bits and capped, so a huge volume cannot wrap round to a small
    // number. 1,000,000 blocks of 4,096 bytes give 4,096,000,000.
    unsigned __int128 bytes = (unsigned __int128)v.f_bavail * v.f_frsize;
    available = bytes > UINT64_MAX ? UINT64_MAX : uint64_t(bytes);
    return 0;
}

// Gate in front of the registry: a container outside this list is Unsupported in create even if a
// maker was registered for it.
bool writerContainer(uint32_t c)
{
    switch (c) {
    case ClipFormat::DPX:
    case ClipFormat::CINEON:
    case ClipFormat::TGA:
    case ClipFormat::AVI:
    case ClipFormat::MOV:
    case ClipFormat::MP4:
        return true;
    default:
        return false;
    }
}

} // namespace

FileWriter::FileWriter(const ClipFormat& format) : mFormat(format) {}

FileWriter::~FileWriter() = default;

Errors::Error FileWriter::create(const ClipFormat& format, std::shared_ptr<FileWriter>& writer,
                                 std::shared_ptr<BufferPool> pool)
{
    if (format.container == ClipFormat::NoContainer)
        return Errors::GeneralFailure;
    if (!writerContainer(format.container))
        return Errors::Unsupported;
    Maker maker;
    {
        std::lock_guard<std::mutex> g(gRegistryLock);
        auto it = makers().find(format.container);
        if (it != makers().end())
            maker = it->second;
    }
    if (!maker)
        return Errors::Unsupported;
    // Movie writers take the buffer pool; the others never see it.
    const bool movie = format.container == ClipFormat::MOV || format.container == ClipFormat::MP4;
    std::shared_ptr<FileWriter> made;
    Errors::Error e = Errors::Unsupported;
    // Exceptions derived from std::exception stop here and come back as OutOfMemory, whatever
    // their cause; the log keeps the text.
    try {
        e = maker(format, movie ? pool : nullptr, made);
    } catch (const std::exception& ex) {
        logLine("FileWriter: making a writer for %s failed: %s", ClipFormat::containerToString(format.container),
                ex.what());
        return Errors::OutOfMemory;
    }
    if (e)
        return e;
    // A maker may report success without delivering a writer; that must not reach init.
    if (!made)
        return Errors::Unsupported;
    made->init(made);
    writer = made;
    return Errors::NoError;
}

void FileWriter::registerWriter(uint32_t container, Maker maker)
{
    std::lock_guard<std::mutex> g(gRegistryLock);
    if (maker)
        makers()[container] = std::move(maker);
    else
        makers().erase(container);
}

void FileWriter::setVolumeQuery(VolumeQuery query)
{
    std::lock_guard<std::mutex> g(gRegistryLock);
    volumeQuery() = std::move(query);
}

// Kept as a weak pointer, so the writer does not hold itself alive.
void FileWriter::init(std::shared_ptr<FileWriter> self) { mSelf = self; }

void FileWriter::getBufferPadding(unsigned& header, unsigned& second) { header = second = 0; }

Errors::Error FileWriter::checkSpace(uint64_t minimum, const char* caller)
{
    boost::system::error_code ec;
    boost::filesystem::file_status st = boost::filesystem::status(mClipFolder, ec);
    // Tested before ec, because a missing path may set ec as well. A folder that is not there yet
    // passes, as does an empty path before the first open.
    if (mClipFolder.empty() || st.type() == boost::filesystem::file_not_found)
        return Errors::NoError;
    if (ec || st.type() == boost::filesystem::status_error) {
        logLine("FileWriter::%s: the folder %s cannot be examined: %s", caller, mClipFolder.string().c_str(),
                ec.message().c_str());
        return Errors::CannotOpen;
    }
    if (st.type() != boost::filesystem::directory_file)
        return Errors::NoError;
    VolumeQuery query;
    {
        std::lock_guard<std::mutex> g(gRegistryLock);
        query = volumeQuery();
    }
    uint64_t available = 0;
    int rc = query ? query(mClipFolder.string(), available) : statvfsQuery(mClipFolder.string(), available);
    if (rc != 0) {
        logLine("FileWriter::%s: the volume of %s cannot be queried: %s", caller, mClipFolder.string().c_str(),
                std::strerror(rc));
        return Errors::CannotOpen;
    }
    // Exactly the minimum is enough; one byte less is DiskFull.
    return available < minimum ? Errors::DiskFull : Errors::NoError;
}

Errors::Error FileWriter::open(std::shared_ptr<MediaStream> stream)
{
    if (!stream)
        return Errors::GeneralFailure;
    stream->closeFile(true);
    if (isOpened())
        onClose();
    mStream = stream;
    std::shared_ptr<MetaDataStore> store = stream->getMetaData();
    mClipFolder = widePath(store->getClipPath());
    // Space is checked before prepareTarget, so a full volume is reported while an existing
    // recording still has its content.
    if (Errors::Error e = checkSpace(kMinimumFreeSpace, "open"))
        return e;
    try {
        // A sequence has no single file to empty; its folder is checked through
        // prepareSequenceFolder instead.
        if (!store->isImageSequence()) {
            boost::filesystem::path target = store->getFilePath();
            if (!target.empty())
                if (Errors::Error e = prepareTarget(target))
                    return e;
        }
    } catch (const boost::bad_lexical_cast&) {
        logLine("FileWriter::open: the clip's container code is not a number");
        return Errors::CannotOpen;
    }
    return onOpen();
}

Errors::Error FileWriter::close() { return onClose(); }

// A minimum of 0 stands for kMinimumFreeSpace. Any error, not just DiskFull, gives false.
bool FileWriter::isEnoughDiskSpaceAvailable(unsigned minimum)
{
    return checkSpace(minimum ? minimum : kMinimumFreeSpace, "isEnoughDiskSpaceAvailable") == Errors::NoError;
}

std::wstring FileWriter::getClipPath()
{
    if (!mStream)
        return std::wstring();
    try {
        return pathWide(mStream->getMetaData()->getFilePath());
    } catch (const boost::bad_lexical_cast&) {
        return std::wstring();
    }
}

Errors::Error FileWriter::prepareSequenceFolder(const boost::filesystem::path& folder)
{
    boost::system::error_code ec;
    // Looks at the link itself, not its destination: a dangling link counts as existing, and a
    // link to a folder is refused below even with overwrite on.
    boost::filesystem::file_status st = boost::filesystem::symlink_status(folder, ec);
    if (st.type() == boost::filesystem::file_not_found)
        return Errors::NoError;
    if (ec || st.type() == boost::filesystem::status_error) {
        logLine("FileWriter: %s cannot be examined: %s", folder.string().c_str(), ec.message().c_str());
        return Errors::CannotOpen;
    }
    if (!mOverwrite) {
        logLine("FileWriter: %s exists and is kept", folder.string().c_str());
        return Errors::CannotOpen;
    }
    if (st.type() != boost::filesystem::directory_file) {
        logLine("FileWriter: %s is not a folder", folder.string().c_str());
        return Errors::CannotOpen;
    }
    return Errors::NoError;
}

Errors::Error FileWriter::prepareTarget(const boost::filesystem::path& file)
{
    boost::system::error_code ec;
    boost::filesystem::file_status st = boost::filesystem::symlink_status(file, ec);
    if (st.type() == boost::filesystem::file_not_found)
        return Errors::NoError;
    if (ec || st.type() == boost::filesystem::status_error) {
        logLine("FileWriter: %s cannot be examined: %s", file.string().c_str(), ec.message().c_str());
        return Errors::CannotOpen;
    }
    if (!mOverwrite) {
        logLine("FileWriter: %s exists and is kept", file.string().c_str());
        return Errors::CannotOpen;
    }
    // Links fail this test too, since symlink_status does not follow them; truncate would, and
    // would empty the file they point to.
    if (st.type() != boost::filesystem::regular_file) {
        logLine("FileWriter: %s is not a file", file.string().c_str());
        return Errors::CannotOpen;
    }
    // Emptied here because writeDataToFile opens without O_TRUNC: a shorter recording would
    // otherwise keep the old file's tail.
    if (::truncate(file.string().c_str(), 0) != 0) {
        logLine("FileWriter: %s cannot be emptied: %s", file.string().c_str(), std::strerror(errno));
        return Errors::CannotOpen;
    }
    return Errors::NoError;
}

Errors::Error FileWriter::writeDataToFile(const wchar_t* path, std::vector<MediaData*>& items, uint64_t start)
{
    // Offsets become a signed off_t, so a start above INT64_MAX would turn negative.
    if (!path || start > uint64_t(INT64_MAX))
        return Errors::CannotOpen;
    const std::string name = Vyn::Util::Text::wide_to_utf8(path, std::wcslen(path));
    if (name.empty())
        return Errors::CannotOpen;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0)
        return Errors::CannotOpen;
    const Errors::Error e = writeDataToDescriptor(fd, name, items, start);
    ::close(fd);
    return e;
}

Errors::Error FileWriter::writeDataToDescriptor(int fd, const std::string& name, std::vector<MediaData*>& items,
                                                uint64_t start)
{
    if (fd < 0 || start > uint64_t(INT64_MAX))
        return Errors::CannotOpen;
    // The iovecs carry bare pointers; these references keep the buffers alive until the last write
    // is done.
    std::vector<std::shared_ptr<IBuffer>> held;
    std::vector<iovec> vec;
    uint64_t expected = 0;
    // Null items and empty buffers are skipped and leave no gap in the file. If nothing remains,
    // no write is made and the result is NoError.
    for (MediaData* item : items) {
        std::shared_ptr<IBuffer> b = item ? item->getData(0) : nullptr;
        if (!b || !b->data || b->size == 0)
            continue;
        held.push_back(b);
        vec.push_back(iovec{b->data, b->size});
        expected += b->size;
    }
    uint64_t written = 0;
    int failure = 0;
    off_t offset = off_t(start);
    for (size_t i = 0; i < vec.size();) {
        // One call takes at most IOV_MAX buffers: with a limit of 1,024, a list of 2,500 goes out
        // as 1,024, 1,024 and 452.
        int n = int(std::min<size_t>(vec.size() - i, IOV_MAX));
        uint64_t want = 0;
        for (int k = 0; k < n; ++k)
            want += vec[i + size_t(k)].iov_len;
        ssize_t got = ::pwritev(fd, &vec[i], n, offset);
        if (got < 0) {
            // Saved at once, since later calls may change errno before the result is chosen.
            failure = errno;
            logLine("FileWriter: writing %s failed: %s", name.c_str(), std::strerror(errno));
            break;
        }
        written += uint64_t(got);
        offset += got;
        if (uint64_t(got) == want) {
            i += size_t(n);
            continue;
        }
        // A short write: the rest from where it stopped, until the system says why.
        uint64_t skip = uint64_t(got);
        // Steps over the buffers that were written whole, then trims the one cut in the middle.
        // With buffers of 100, 200 and 300 bytes and 250 written, the first is passed and the
        // second resumes 150 bytes in with 50 left. This edits only the iovec, not the caller's
        // buffer.
        while (i < vec.size() && skip >= vec[i].iov_len)
            skip -= vec[i++].iov_len;
        if (i < vec.size() && skip) {
            vec[i].iov_base = static_cast<uint8_t*>(vec[i].iov_base) + skip;
            vec[i].iov_len -= size_t(skip);
        }
        // No progress and no error: another round could repeat forever, so the loop ends with
        // failure still 0.
        if (got == 0)
            break;
    }
    // The nearest to an uncached write here: the written pages are let go of.
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // Compares the totals over all rounds. On a shortfall the bytes already written stay in the
    // file.
    if (written == expected)
        return Errors::NoError;
    return Errors::forWriteErrno(failure, Errors::FileAccess);
}

} // namespace MediaLib
