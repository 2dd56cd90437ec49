#include "FileWriterSeq.h"

#include "FileWriterWav.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "PlatformFiles.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace MediaLib {

FileWriterSeq::FileWriterSeq(const ClipFormat& format) : FileWriter(format) {}

FileWriterSeq::~FileWriterSeq() { closeFolder(); }

bool FileWriterSeq::writeTakeId(off_t at, const uint8_t* block, size_t n, bool create)
{
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_TRUNC : 0);
    const int fd = ::openat(mFolderFd, mTakeIdName.c_str(), flags, 0664);
    bool ok = fd >= 0 && VynQTMovie::WriteWholeAt(fd, at, block, n) && ::fdatasync(fd) == 0
              && (!create || VynQTMovie::FileIdentityOf(fd, mTakeIdFile));
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    ok = ok && (!create || ::fsync(mFolderFd) == 0);
    if (!ok)
        logLine("FileWriterSeq: the take id of %s cannot be written: %s", mFolder.c_str(), std::strerror(e));
    if (ok) {
        if (mTakeIdBytes.size() < size_t(at) + n)
            mTakeIdBytes.resize(size_t(at) + n);
        std::memcpy(mTakeIdBytes.data() + at, block, n);
    }
    return ok;
}

void FileWriterSeq::removeTakeId()
{
    if (mFolderFd < 0 || mTakeIdName.empty())
        return;
    if (::unlinkat(mFolderFd, mTakeIdName.c_str(), 0) == 0)
        ::fsync(mFolderFd);
    else if (errno != ENOENT)
        logLine("FileWriterSeq: the take id of %s cannot be removed: %s", mFolder.c_str(), std::strerror(errno));
    mTakeIdName.clear();
    mTakeIdBytes.clear();
}

void FileWriterSeq::keepTakeId()
{
    if (mFolderFd < 0 || mTakeIdName.empty() || mTakeIdBytes.empty())
        return;
    VynQTMovie::FileIdentity there;
    uint64_t size = 0;
    if (VynQTMovie::FileIdentityIn(mFolderFd, mTakeIdName, there, size) && VynQTMovie::SameFile(there, mTakeIdFile)
        && size >= mTakeIdBytes.size())
        return;
    // Removed (a clean-up of hidden files) or replaced: made again under its name, which in the
    // take's own folder is the take's.
    if (::unlinkat(mFolderFd, mTakeIdName.c_str(), 0) != 0 && errno != ENOENT)
        logLine("FileWriterSeq: the entry at the take id of %s cannot be removed: %s", mFolder.c_str(),
                std::strerror(errno));
    const std::vector<uint8_t> bytes = mTakeIdBytes;
    if (writeTakeId(0, bytes.data(), bytes.size(), true))
        logLine("FileWriterSeq: the take id of %s was made again", mFolder.c_str());
}

void FileWriterSeq::endTakeId()
{
    struct stat st {};
    // A link or a folder there is no journal to any start.
    if (mTakeIdBytes.size() < VynQTMovie::kTakeIdSize
        || ::lstat(VynQTMovie::TakeJournalPath(mFolder).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        removeTakeId();
        return;
    }
    keepTakeId();
    uint8_t whole[VynQTMovie::kTakeIdSize];
    VynQTMovie::MakeWholeTakeIdBlock(mTakeId, whole);
    if (writeTakeId(0, whole, sizeof(whole), false))
        logLine("FileWriterSeq: another entry lies at the journal's name of %s: its take id says it ended whole",
                mFolder.c_str());
}

void FileWriterSeq::closeFolder()
{
    if (mFolderFd >= 0)
        ::close(mFolderFd);
    if (mParentFd >= 0)
        ::close(mParentFd);
    mFolderFd = mParentFd = -1;
}

bool FileWriterSeq::takeIsIntact()
{
    if (mChanged || mFolderFd < 0)
        return !mChanged;
    // The folder held, still named (moved on its volume, alone or with the folder around it, it is
    // still the take). Its journal is no part of it: one removed or replaced is made again.
    struct stat st {};
    mChanged = ::fstat(mFolderFd, &st) != 0 || st.st_nlink == 0;
    if (mChanged)
        logLine("FileWriterSeq: the take %s was changed while it was written", mFolder.c_str());
    return !mChanged;
}

void FileWriterSeq::keepJournal()
{
    if (!mJournal)
        return;
    // A journal that left its name while the folder keeps its own (removed, renamed away,
    // replaced) is made again there, as one that failed is, and takes every frame size anew;
    // where another entry holds its name the take goes on without one.
    if (Platform::namesDescriptor(mFolder.c_str(), mFolderFd)) {
        keepTakeId();
        mJournal->letGoIfDisplaced();
    }
    if (!mJournal->isOpen()) {
        mFrameBytes.clear();
        mRenote = true;
    }
    if (!mRenote || !mJournal->recreate())
        return;
    for (const WrittenFrame& w : mWritten)
        if (std::find(mFrameBytes.begin(), mFrameBytes.end(), w.bytes) == mFrameBytes.end()) {
            if (!mJournal->noteFrameBytes(w.bytes))
                return;
            mFrameBytes.push_back(w.bytes);
        }
    mRenote = false;
}

bool FileWriterSeq::framesAreIntact() const
{
    for (const WrittenFrame& w : mWritten) {
        std::string name;
        try {
            name = Vyn::Util::Text::wide_to_utf8((boost::wformat(mNamePattern) % w.number).str());
        } catch (const boost::io::format_error&) {
            return false;
        }
        // Looked at in the folder held, wherever it went.
        VynQTMovie::FileIdentity now;
        uint64_t size = 0;
        if (!VynQTMovie::FileIdentityIn(mFolderFd, name, now, size) || !VynQTMovie::SameFile(now, w.identity)
            || size != w.bytes) {
            logLine("FileWriterSeq: the frame file %s of %s was changed while the take was written", name.c_str(),
                    mFolder.c_str());
            return false;
        }
    }
    // A sound beside the folder (made in the folder around it, held too) stays beside it only while
    // the folder keeps its name there (by its path where the folder around it could not be opened).
    struct stat own {}, named {};
    const bool beside =
        mParentFd < 0 ? Platform::namesDescriptor(mFolder.c_str(), mFolderFd)
                      : ::fstat(mFolderFd, &own) == 0
                            && ::fstatat(mParentFd, mFolderName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
                            && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
    if (mAudioWriter && !mSoundInside && !beside) {
        logLine("FileWriterSeq: the folder %s was moved away from its sound while the take was written", mFolder.c_str());
        return false;
    }
    return true;
}

Errors::Error FileWriterSeq::onOpen()
{
    closeFolder();
    mChanged = false;
    mWritten.clear();
    // A take that does not start leaves no folder it made: removed while nothing is in it.
    std::string madeFolder;
    auto notStarted = [&madeFolder](Errors::Error e) {
        if (!madeFolder.empty() && ::rmdir(madeFolder.c_str()) == 0)
            VynQTMovie::SyncFolderOf(madeFolder);
        return e;
    };
    try {
        const boost::filesystem::path folder = getClipPath();
        if (folder.empty())
            return Errors::CannotOpen;
        // An older take's folder is refused like an existing movie.
        if (Errors::Error e = prepareSequenceFolder(folder))
            return e;
        // A journal kept beside the name (its take moved away, not mended) keeps the name taken.
        struct stat kept {};
        if (::lstat(VynQTMovie::TakeJournalPath(folder.string()).c_str(), &kept) == 0) {
            logLine("FileWriterSeq: a journal lies beside %s already: the name is taken", folder.string().c_str());
            return Errors::CannotOpen;
        }
        boost::system::error_code ec;
        if (!boost::filesystem::exists(folder, ec)) {
            if (!boost::filesystem::create_directory(folder, ec) || ec) {
                logLine("FileWriterSeq: the folder %s cannot be created", folder.string().c_str());
                return Errors::CannotOpen;
            }
            madeFolder = folder.string();
        }
    } catch (const std::exception& e) {
        logLine("FileWriterSeq: the clip folder: %s", e.what());
        return Errors::CannotOpen;
    }
    mLastEnd = 0;
    mLastTimescale = kDefaultTimescale;
    mFirstNumber = 0;
    std::shared_ptr<MetaDataStore> store = mStream->getMetaData();
    Vyn::Util::CTimeCode in = store->getInTimeCodeAsTc();
    if (mFormat.frameDuration != 0) {
        const auto tcf = Vyn::Util::tcfFromFps(double(mFormat.frameDurationScale) / double(mFormat.frameDuration), false);
        in = Vyn::Util::CTimeCode::FromStr(tcf, Vyn::Util::Text::wide_to_utf8(store->getInTimeCode()));
    }
    const unsigned inFrames = in.format ? in.ToFrame(in.format, false) : 0;
    if (mSequenceNumbering == CaptureConfig::SeqFromInTimecode) {
        mFirstNumber = inFrames;
        mTimecodeOffset = 0;
    } else {
        mFirstNumber = 0;
        mTimecodeOffset = inFrames;
    }
    mNextNumber = mFirstNumber;
    store->getFilePatterns(mNamePattern, mPathPattern);
    mJournal.reset();
    mFrameBytes.clear();
    mRenote = false;
    try {
        std::string folder = boost::filesystem::path(getClipPath()).string();
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // Held for the take's life: its identity, its lock, and the sync of its entries at close.
        mFolder = folder;
        mFolderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFolderFd < 0) {
            logLine("FileWriterSeq: the folder %s cannot be opened: %s", folder.c_str(), std::strerror(errno));
            return notStarted(Errors::CannotOpen);
        }
        VynQTMovie::LockWholeFile(mFolderFd, false);
        store->noteMadeFile(MetaDataStore::kMadeMedia, mFolderFd);
        store->noteMadeFile(MetaDataStore::kMadeSound, -1);
        mFolderName = folder.substr(folder.rfind('/') + 1);
        const size_t slash = folder.rfind('/');
        mParentFd = ::open(slash == 0 ? "/" : slash == std::string::npos ? "." : folder.substr(0, slash).c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        VynQTMovie::TakeJournalInfo info;
        info.kind = VynQTMovie::TakeJournalInfo::Sequence;
        info.frameDuration = uint32_t(mFormat.frameDuration);
        info.frameScale = uint32_t(mFormat.frameDurationScale);
        info.name = folder.substr(folder.rfind('/') + 1);
        struct stat st {};
        if (::fstat(mFolderFd, &st) == 0)
            info.inode = uint64_t(st.st_ino);
        // The folder carries the take's id before the journal names it: another folder under
        // its name (an inode number is handed on) is never taken for the take.
        VynQTMovie::NewTakeId(info.takeId);
        std::memcpy(mTakeId, info.takeId, sizeof(mTakeId));
        // The names its frame files get, from which a mend tells them from any other file.
        info.named = true;
        info.prefix = Vyn::Util::Text::wide_to_utf8(store->getSequencePrefix());
        info.digits = store->getSequenceDigits();
        info.firstNumber = mFirstNumber;
        mTakeIdName = VynQTMovie::SequenceTakeIdName(info.name);
        mTakeIdBytes.clear();
        uint8_t id[VynQTMovie::kTakeIdSize];
        VynQTMovie::MakeTakeIdBlock(info.takeId, false, id);
        if (!writeTakeId(0, id, sizeof(id), true)) {
            removeTakeId();
            closeFolder();
            return notStarted(Errors::CannotOpen);
        }
        info.extension = widePath((boost::wformat(mPathPattern) % mFirstNumber).str()).extension().string();
        mSoundInside = false;
        if (mFormat.audio.type != AudioFormat::NoAudio && mFormat.audio.channels != 0) {
            const std::string sound = FileWriterWav::wavPathFor(folder, mFormat.container).string();
            mSoundInside = boost::filesystem::path(sound).parent_path() == boost::filesystem::path(folder);
            if (sound.compare(0, folder.size() - info.name.size(), folder, 0, folder.size() - info.name.size()) == 0)
                info.sound = sound.substr(folder.size() - info.name.size());
        }
        auto journal = std::make_unique<VynQTMovie::TakeJournal>();
        journal->create(VynQTMovie::TakeJournalPath(folder), info);
        mJournal = std::move(journal);
    } catch (const std::exception& e) {
        logLine("FileWriterSeq: the take's journal cannot be made: %s", e.what());
        removeTakeId();
        closeFolder();
        return notStarted(Errors::CannotOpen);
    }
    mStream->setSequenceStart(mFirstNumber);
    mAudioWriter.reset();
    if (mFormat.audio.type != AudioFormat::NoAudio && mFormat.audio.channels != 0) {
        FileWriterWav::create(mFormat, mAudioWriter);
        mAudioWriter->setOverwrite(getOverwrite());
        // The sound is made in the folder held that it lies in (the take's, or the one around it),
        // and goes where that folder goes.
        if (auto* wav = dynamic_cast<FileWriterWav*>(mAudioWriter.get()))
            wav->holdIn(mSoundInside ? mFolderFd : mParentFd);
        const Errors::Error e = mAudioWriter->open(mStream);
        // A take that does not start leaves no journal.
        if (e) {
            if (mJournal->remove())
                removeTakeId();
            mJournal.reset();
            closeFolder();
            return notStarted(e);
        }
        noteSound();
        return Errors::NoError;
    }
    return Errors::NoError;
}

Errors::Error FileWriterSeq::onClose()
{
    Errors::Error e = Errors::NoError;
    // The sound is synced by its writer; 37 when it was changed under it.
    if (mAudioWriter)
        e = mAudioWriter->close();
    const bool whole = mFolderFd < 0 || (takeIsIntact() && framesAreIntact());
    if (!whole)
        e = Errors::FileNotFinished;
    // A journal that left its name goes where it lies; none is made again for a take that ends.
    if (whole && mJournal && Platform::namesDescriptor(mFolder.c_str(), mFolderFd))
        mJournal->letGoIfDisplaced();
    // The frame files, the sound and the folder entries reach the disk before the journal goes.
    const bool synced = mFolderFd < 0 || (::syncfs(mFolderFd) == 0 && ::fsync(mFolderFd) == 0);
    if (!synced) {
        logLine("FileWriterSeq: the take %s cannot be synced: %s", mFolder.c_str(), std::strerror(errno));
        if (!e)
            e = Errors::FileWriteFailed;
    }
    // A take changed under its writer, or not on disk, keeps its journal (another file under the
    // journal's name is not removed).
    if (mJournal) {
        // The take id goes after its journal: a take whose journal stays is still told by it.
        if (whole && synced && e != Errors::FileNotFinished && mJournal->remove())
            endTakeId();
        else
            mJournal->close();
    }
    mJournal.reset();
    mWritten.clear();
    closeFolder();
    return e;
}

void FileWriterSeq::noteSound()
{
    auto* wav = dynamic_cast<FileWriterWav*>(mAudioWriter.get());
    if (!wav)
        return;
    // Without either a mend leaves the sound as it is and keeps the journal: the take's id on the
    // WAV itself (kept by a copy, a remount, a file system without birth times), and the WAV's
    // identity behind the take's id (where the file system holds no such attribute).
    // Through the file its writer holds.
    const int fd = wav->descriptor();
    VynQTMovie::FileIdentity sound;
    errno = EBADF;
    const bool known = fd >= 0 && VynQTMovie::FileIdentityOf(fd, sound);
    const int failure = errno;
    const int marked = fd >= 0 ? VynQTMovie::MarkSoundOfTake(fd, mTakeId) : failure;
    mStream->getMetaData()->noteMadeFile(MetaDataStore::kMadeSound, fd);
    if (marked)
        logLine("FileWriterSeq: the sound of %s cannot carry the take's id: %s", mFolder.c_str(), std::strerror(marked));
    if (!known) {
        logLine("FileWriterSeq: the sound of %s cannot be examined: %s", mFolder.c_str(), std::strerror(failure));
        return;
    }
    uint8_t block[VynQTMovie::kSoundIdSize];
    VynQTMovie::MakeSoundIdBlock(sound, block);
    writeTakeId(off_t(VynQTMovie::kSoundIdAt), block, sizeof(block), false);
}

long long FileWriterSeq::missingFrames(const MediaTime& start) const
{
    if (mLastEnd == 0)
        return 0;
    const long long T = start.timescale;
    const long long D = mFormat.frameDuration;
    const long long R = mFormat.frameDurationScale;
    if (D == 0 || T == 0)
        return 0;
    const long long E = mLastTimescale == T ? mLastEnd : static_cast<long long>(double(mLastEnd) * double(T) / double(mLastTimescale));
    const long long G = start.value - E;
    if (T == R)
        return G / D;
    if (std::fabs(float(T) / 1001.0f - float(R) / float(D)) < 0.01f)
        return G / 1001;
    return static_cast<long long>((__int128)G * R / ((__int128)D * T));
}

Errors::Error FileWriterSeq::writePacket(MediaData& data)
{
    if (data.isAudio()) {
        if (mAudioWriter)
            return mAudioWriter->writePacket(data);
        return Errors::NoError;
    }
    if (!data.isVideo())
        return Errors::NoError;
    // No frame goes into a folder that is no longer the take's.
    if (!takeIsIntact())
        return Errors::FileWriteFailed;
    keepJournal();
    const long long missing = std::max(0LL, missingFrames(data.time));
    const long long T = data.time.timescale;
    const long long D = mFormat.frameDuration;
    const long long R = mFormat.frameDurationScale;
    const long long step = T == R ? D : (R ? static_cast<long long>(double(D) * double(T) / double(R)) : 0);
    mLastEnd = data.time.value + step;
    mLastTimescale = T;
    const unsigned long long N = (unsigned long long)mNextNumber + (unsigned long long)missing;
    const unsigned digits = std::min(mStream->getMetaData()->getSequenceDigits(), 19u);
    unsigned long long capacity = 1;
    for (unsigned i = 0; i < digits; ++i)
        capacity *= 10;
    if (N + 1 > mFirstNumber + capacity || N >= 0xFFFFFFFFull) {
        logLine("FileWriterSeq: frame number %llu is beyond %u digits", N, digits);
        return Errors::FileWriteFailed;
    }
    mNextNumber = unsigned(N + 1);
    std::wstring path, name;
    try {
        path = (boost::wformat(mPathPattern) % N).str();
        name = (boost::wformat(mNamePattern) % N).str();
    } catch (const boost::io::format_error&) {
        return Errors::CannotOpen;
    }
    std::shared_ptr<IBuffer> first = data.getData(0);
    if (!first)
        return Errors::GeneralFailure;
    // Each frame file is new: an existing one is refused, or replaced whole when overwriting.
    const bool overwrite = getOverwrite();
    // Made in the folder held: a take whose folder is moved on its volume goes on where it went.
    const std::string file = Vyn::Util::Text::wide_to_utf8(name);
    auto writeFrame = [this, &path, &file, overwrite, N](std::vector<MediaData*>& items) -> Errors::Error {
        if (overwrite)
            ::unlinkat(mFolderFd, file.c_str(), 0);
        const int fd = ::openat(mFolderFd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            const int failure = errno;
            logLine("FileWriterSeq: the frame file %s cannot be created: %s",
                    Vyn::Util::Text::wide_to_utf8(path).c_str(), std::strerror(failure));
            return Errors::forWriteErrno(failure, Errors::CannotOpen);
        }
        VynQTMovie::FileIdentity identity;
        VynQTMovie::FileIdentityOf(fd, identity);
        // The journal knows the size of a whole frame before the first frame of that size is
        // written: a frame file of another size is one the program's end cut.
        uint64_t bytes = 0;
        for (MediaData* item : items)
            if (std::shared_ptr<IBuffer> b = item->getData(0))
                bytes += b->size;
        if (mJournal && std::find(mFrameBytes.begin(), mFrameBytes.end(), bytes) == mFrameBytes.end()) {
            // Tried again with the next frame while the journal fails (TakeJournalTroubles names it).
            if (mJournal->noteFrameBytes(bytes))
                mFrameBytes.push_back(bytes);
        }
        // A frame cut short is no frame: the sequence ends at the last whole one.
        const Errors::Error e = writeDataToDescriptor(fd, file, items);
        ::close(fd);
        if (e) {
            ::unlinkat(mFolderFd, file.c_str(), 0);
        } else {
            mWritten.push_back(WrittenFrame{N, identity, bytes});
        }
        return e;
    };
    const unsigned tc = unsigned(N) + mTimecodeOffset;
    if (data.isImageWithHeader()) {
        unsigned header = 0, second = 0;
        getBufferPadding(header, second);
        uint8_t* base = static_cast<uint8_t*>(first->block);
        if (!base || first->data < base + header)
            return Errors::NotRecognised;
        uint8_t* const oldData = first->data;
        const uint32_t oldSize = first->size;
        first->data = oldData - header;
        first->size = oldSize + header;
        Errors::Error e = fillHeader(data, name, tc);
        std::vector<MediaData*> items{&data};
        if (!e)
            e = writeFrame(items);
        first->data = oldData;
        first->size = oldSize;
        return e;
    }
    unsigned header = 0, second = 0;
    getBufferPadding(header, second);
    std::shared_ptr<IBuffer> room = first->create(header);
    if (!room || !room->data)
        return Errors::OutOfMemory;
    std::memset(room->data, 0, header);
    room->size = header;
    MediaData head;
    head.format = data.format;
    head.time = data.time;
    head.decodedTime = data.decodedTime;
    head.sampleLength = data.sampleLength;
    head.frameNumber = data.frameNumber;
    head.properties = data.properties;
    head.setData(room);
    Errors::Error e = fillHeader(head, name, tc);
    if (e)
        return e;
    std::vector<MediaData*> items{&head, &data};
    return writeFrame(items);
}

Errors::Error FileWriterTGA::create(const ClipFormat& format, std::shared_ptr<FileWriter>& out)
{
    std::shared_ptr<FileWriter> w(new FileWriterTGA(format));
    w->init(w);
    out = w;
    return Errors::NoError;
}

std::vector<ImageFormat> FileWriterTGA::getImageFormats()
{
    ImageFormat f;
    f.type = ImageFormat::BGRA8Bit;
    return {f};
}

Errors::Error FileWriterTGA::fillHeader(MediaData& frame, void* header)
{
    uint8_t* h = static_cast<uint8_t*>(header);
    const ImageFormat& img = frame.format.image;
    h[0] = 14;
    h[1] = 0;
    h[2] = 2;
    std::memset(h + 3, 0, 9);
    h[12] = uint8_t(img.width);
    h[13] = uint8_t(img.width >> 8);
    h[14] = uint8_t(img.height);
    h[15] = uint8_t(img.height >> 8);
    h[16] = 32;
    h[17] = (img.orientation & 1) ? 8 : 40;
    return Errors::NoError;
}

Errors::Error FileWriterTGA::fillHeader(MediaData& frame, const std::wstring&, unsigned)
{
    if (frame.format.image.type != ImageFormat::BGRA8Bit)
        return Errors::Unsupported;
    std::shared_ptr<IBuffer> b = frame.getData(0);
    if (!b || !b->data || b->size < 18)
        return Errors::GeneralFailure;
    return fillHeader(frame, b->data);
}

} // namespace MediaLib
