/*
 * Writes a QuickTime or ISO movie while its media is still arriving: sample bytes pass through a
 * queue to the file, and the tables that describe them grow in a header held in memory. An append
 * checks its arguments, reserves disk room, opens or closes a chunk, extends the tables and queues
 * the bytes; flushMediaData writes them and returns the buffers through the delegate. Headers go
 * out after the media they describe, and the file start is pointed at a header last. With a
 * journal set, regular checkpoints also record the tables, so that a take cut short can be mended.
 * createFile comes before insertTrack, then the samples, then finish.
 */
#include "QTMovieWriter.h"

#include "PlatformFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <string>
#include <system_error>

namespace VynQTMovie {

namespace {

// v & (v - 1) clears the lowest set bit: 4096 & 4095 is 0, 6 & 5 is 4. Zero would pass that test
// and is excluded first.
bool isPowerOfTwo(size_t v) { return v && !(v & (v - 1)); }

// The default serves writes that came up short without an error number of their own.
[[noreturn]] void throwIo(int e = EIO) { throw std::system_error(e, std::system_category()); }

// Rounds up, so that a fraction of a movie unit still counts as one: 1001 / 1000 gives 2. A
// divisor of 0 gives 0.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return b ? (a + b - 1) / b : 0; }

// Media added to a track: the part before its edit's start is kept but not presented.
void addPresented(TrackRecord* t, uint64_t duration)
{
    // The skip is used up across calls: with 2112 units to skip, packets of 1024 count as 0, 0 and
    // then 960 presented units.
    const uint64_t skipped = std::min(t->mediaSkip, duration);
    t->mediaSkip -= skipped;
    t->pendingMediaDuration += duration - skipped;
    t->trackDuration += duration - skipped;
}

} // namespace

// Both alignments must be powers of 2, because later rounding masks with alignment - 1. A disk
// alignment of 0 becomes 1, and a chunk alignment of 0 takes over the disk alignment, which is why
// the disk alignment is settled first.
QTMovieWriter::QTMovieWriter(QTMovieWriterDelegate* delegate, size_t diskAlignment, size_t chunkAlignment)
    : mDelegate(delegate)
{
    if (diskAlignment == 0)
        diskAlignment = 1;
    if (!isPowerOfTwo(diskAlignment))
        throw std::invalid_argument("Disk alignment must be a power of 2");
    if (chunkAlignment == 0)
        chunkAlignment = diskAlignment;
    if (!isPowerOfTwo(chunkAlignment))
        throw std::invalid_argument("Chunk alignment must be a power of 2");
    mDiskAlignment = diskAlignment;
    mChunkAlignment = chunkAlignment;
    long page = ::sysconf(_SC_PAGESIZE);
    mPageSize = page > 0 ? size_t(page) : 4096;
    // Sized for the largest padding plus a page, so that a page-aligned start can be chosen inside
    // it: with a base 16 bytes past a 4096-byte page, mZero lies 4080 bytes in. Queue entries
    // point into this store, so it must not be resized later.
    mZeroStore.assign(std::max(mDiskAlignment, mChunkAlignment) + mPageSize, 0);
    uintptr_t base = reinterpret_cast<uintptr_t>(mZeroStore.data());
    mZero = mZeroStore.data() + ((mPageSize - base % mPageSize) % mPageSize);
    // The two vectors run in parallel, entry for entry, and have to be resized together.
    mQueue.resize(8);
    mContexts.resize(8);
    mHeader = new QTMovieHeader(this);
}

// A writer that was not finished still tries to write its header; errors are swallowed, as a
// destructor must not throw. Media left in the queue goes back to the delegate before the tracks
// its contexts point to are deleted. The first track block is a member, so deletion starts with
// the one after it.
QTMovieWriter::~QTMovieWriter()
{
    if (mFileOpen) {
        try {
            flush();
        } catch (...) {
        }
    }
    releaseQueued();
    TrackBlock* b = mFirstTracks.next;
    while (b) {
        TrackBlock* n = b->next;
        delete b;
        b = n;
    }
    mFile.close();
    delete mHeader;
}

// Hands back the buffers of queued samples without writing them. present is cleared before the
// call, so a context is not released twice.
void QTMovieWriter::releaseQueued()
{
    for (size_t i = 0; i < mQueued; ++i)
        if (mContexts[i].present) {
            mContexts[i].present = false;
            mDelegate->mediaSampleReleased(mContexts[i].context, mContexts[i].track);
        }
    mQueued = 0;
    mQueueBytes = 0;
}

// The header gets its memory through the writer, which passes these three calls straight on; the
// delegate must therefore outlive the writer.
void* QTMovieWriter::allocateHeaderBuffer(size_t size, size_t* actualSize)
{
    return mDelegate->allocateHeaderBuffer(size, actualSize);
}

void QTMovieWriter::reallocateHeaderBuffer(size_t newSize, void*& buffer, size_t& capacity)
{
    mDelegate->reallocateHeaderBuffer(newSize, buffer, capacity);
}

void QTMovieWriter::freeHeaderBuffer(void* buffer) { mDelegate->freeHeaderBuffer(buffer); }

// flushMediaData uses size - 1 as a mask, hence the power of 2. A size of 0 becomes 1, whose mask
// of 0 lets each flush write the whole queue.
void QTMovieWriter::setPreferredFileIoSize(size_t size)
{
    if (size == 0)
        size = 1;
    if (!isPowerOfTwo(size))
        throw std::invalid_argument("File i/o size must be a power of 2");
    mIoSize = size;
}

void QTMovieWriter::setBufferedSampleCount(size_t n)
{
    // Never below the queued entries: they are written first.
    if (n <= mQueued && mQueued > 0)
        flushMediaData(true);
    // writev takes at most IOV_MAX entries in one call, and a queue without entries could not
    // accept a sample.
    n = std::max<size_t>(1, std::min<size_t>(n, IOV_MAX));
    mQueue.resize(n);
    mContexts.resize(n);
}

// Where the first media byte goes. The head is the type atom (28 bytes for ISO, 24 for QuickTime,
// none with NoFileType) plus 16 bytes of mdat header, giving 44, 40 or 16. These sizes must match
// what makeFileStart writes, or the start would overlap the media. With a disk alignment of 512,
// 44 becomes 512.
size_t QTMovieWriter::dataStart() const
{
    size_t head = (mContainerFlags & ISOFileType) ? 44 : 40;
    if (mContainerFlags & NoFileType)
        head = 16;
    // A journaled take carries its id in the file start.
    if (!mJournalPath.empty())
        head = kTakeIdAt + kTakeIdSize;
    return size_t((head + mDiskAlignment - 1) & ~(mDiskAlignment - 1));
}

// Room for the header as it grows until the next check: a sample's table entries, the edits and
// durations the finish adds.
constexpr unsigned long long kHeaderGrowth = 64 * 1024;

// Computes how far the file must be able to grow so that the take can still be finished after the
// coming bytes. With an alignment of 4096, 10000 bytes of data, 5000 coming and a header of 70000,
// the header would start at 16384 and need 70000 + 65536 bytes, so the answer is 151920 rounded up
// to 155648.
unsigned long long QTMovieWriter::finishRoomEnd(unsigned long long coming) const
{
    // The final header goes after the data (with the coming media, or without it when it is
    // refused), or after the header on disk when the data comes so close to it that the final one
    // would not fit in between.
    const unsigned long long header = mHeader->getHeaderSize() + kHeaderGrowth;
    const unsigned long long before = roundUp(getDataSize(), mDiskAlignment);
    unsigned long long at = roundUp(getDataSize() + coming, mDiskAlignment);
    // The header on disk matters while it lies at or after the data and the next one would run
    // into it. It has to stay whole until a new one is written and the file start points there.
    if (mHeaderSizeOnDisk && mHeaderPosition >= before && at + header > mHeaderPosition)
        at = std::max<unsigned long long>(at, roundUp(mHeaderPosition + mHeaderSizeOnDisk, mDiskAlignment));
    return roundUp(at + header, mDiskAlignment);
}

// Reserves disk space up to end. mHeld grows and does not shrink during a take, so an append that
// is already covered asks for nothing. When the full request fails for lack of space, the bare
// minimum is tried; if that throws too, the sample is refused before it gets table entries.
void QTMovieWriter::holdRoom(unsigned long long end)
{
    if (!mHoldsRoom || end <= mHeld)
        return;
    // A file system that cannot reserve stops the holding.
    auto holdTo = [this](unsigned long long to) {
        if (mFile.reserve((long long)mHeld, (long long)(to - mHeld)))
            mHeld = to;
        else
            mHoldsRoom = false;
    };
    // Some more at once where the volume has it, so that a take asks the disk now and then.
    const unsigned long long ahead = roundUp(end + std::max<unsigned long long>(1 << 20, mHeader->getHeaderSize()),
                                             mDiskAlignment);
    try {
        holdTo(ahead);
        return;
    } catch (const std::system_error& e) {
        // A full disk is the one error that leads to the smaller request; others go to the caller.
        if (e.code().value() != ENOSPC)
            throw;
    }
    holdTo(end);
}

// Both steps can throw, so the appends call this before they touch the sample tables. A failure
// later on would leave entries for media that is not in the file.
void QTMovieWriter::makeRoomFor(size_t bytes)
{
    // A queue left full by a failed write is retried before any table changes.
    if (mQueued >= mQueue.size())
        flushMediaData(false);
    holdRoom(finishRoomEnd(bytes));
}

QTAtomRecord* QTMovieWriter::createFile(const char* path, unsigned timeScale, unsigned containerFlags)
{
    mFile.create(path);
    mPath = path;
    // Held for the take's life: a mend leaves a take its writer still holds.
    LockWholeFile(mFile.fd, true);
    // createFileInternal may have unlinked and closed the file already, hence the descriptor test
    // in the handler. The name is compared before the close, while there is still a descriptor to
    // compare it with.
    try {
        return createFileInternal(timeScale, containerFlags);
    } catch (...) {
        // A file that cannot be set up goes again, where its name is still this file.
        if (mFile.fd >= 0 && Platform::namesDescriptor(path, mFile.fd))
            ::unlink(path);
        mFile.close();
        throw;
    }
}

// Takes over a descriptor the caller has opened. No path is recorded and no lock is taken here,
// unlike in the overload with a path.
QTAtomRecord* QTMovieWriter::createFile(int fd, unsigned timeScale, unsigned containerFlags)
{
    if (fd == -1)
        throwIo(EBADF);
    mFile.adopt(fd);
    return createFileInternal(timeScale, containerFlags);
}

// Swaps the descriptor while tables, offsets and queue stay as they are. The old file is closed
// first, so a result of false leaves the writer without an open file.
bool QTMovieWriter::reopenFile(const char* path, int openFlags)
{
    mFile.close();
    int fd = ::open(path, openFlags | O_CLOEXEC, 0664);
    if (fd < 0)
        return false;
    mFile.adopt(fd);
    return true;
}

// Resets the state kept per file, writes the first file start and the journal when one is set, and
// creates the mvhd atom, which it returns. mFileOpen is set at the very end, so the destructor
// does not try to flush a file whose setup failed.
QTAtomRecord* QTMovieWriter::createFileInternal(unsigned timeScale, unsigned containerFlags)
{
    mContainerFlags = containerFlags;
    mDataOffset = dataStart();
    mHeld = 0;
    mHoldsRoom = true;
    mChanged = false;
    mMediaMarked = false;
    mFile.setFileLength((long long)mDataOffset);
    mLength = mDataOffset;
    mCreationTime = GetCurrentTimeSince1904();
    mTimeScale = timeScale;
    // The body of a version 0 mvhd: times at 4 and 8, time scale at 12, duration at 16, rate 1.0
    // at 20, volume 1.0 at 24, matrix at 36, next track id at 96. The duration stays 0 until
    // finaliseDurations fills it in.
    uint8_t d[100] = {};
    putBE32(d + 4, uint32_t(mCreationTime));
    putBE32(d + 8, uint32_t(mCreationTime));
    putBE32(d + 12, timeScale);
    putBE32(d + 20, 0x00010000);
    putBE16(d + 24, 0x0100);
    SetIdentityMatrix(reinterpret_cast<FileFormat::MatrixRecord*>(d + 36));
    putBE32(d + 96, 1);
    mCheckpointed = false;
    mHeaderPosition = 0;
    mHeaderSizeOnDisk = 0;
    if (!mJournalPath.empty()) {
        // The file starts as an empty movie that carries the take's id, before the journal names it.
        NewTakeId(mTakeId);
        writeFileStart(mDataOffset);
        TakeJournalInfo info;
        info.containerFlags = containerFlags;
        info.diskAlignment = uint32_t(mDiskAlignment);
        info.name = mTakeName;
        std::memcpy(info.takeId, mTakeId, sizeof(mTakeId));
        struct stat st {};
        if (::fstat(mFile.fd, &st) == 0)
            info.inode = uint64_t(st.st_ino);
        // A journal that cannot be made leaves the take going; TakeJournalTroubles names it, and
        // each checkpoint tries again. A file under the journal's name (one kept for an unmended
        // take, another program's) stops the take before it starts: the file just made goes.
        try {
            mJournal.create(mJournalPath, info);
        } catch (const std::system_error& e) {
            if (e.code().value() == EEXIST) {
                if (Platform::namesDescriptor(mPath.c_str(), mFile.fd))
                    ::unlink(mPath.c_str());
                mFile.close();
                mJournal.close();
                throw;
            }
        }
        mXmpNoted = false;
    }
    QTAtomRecord* root = mHeader->getRootAtom();
    if (longTimes()) {
        // Dates past 2040 need the 64-bit form.
        uint8_t l[112] = {1};
        // Version 1 widens both times and the duration to 8 bytes, so 100 bytes become 112. The
        // time scale moves from 12 to 20, and the 80 bytes from the rate onwards move from 20 to
        // 32.
        putBE64(l + 4, mCreationTime);
        putBE64(l + 12, mCreationTime);
        std::memcpy(l + 20, d + 12, 4);
        std::memcpy(l + 32, d + 20, 80);
        mMvhd = mHeader->insertAtom(root, root->next, FCC("mvhd"), l, sizeof(l));
    } else {
        mMvhd = mHeader->insertAtom(root, root->next, FCC("mvhd"), d, sizeof(d));
    }
    mFileOpen = true;
    return mMvhd;
}

// The offsets count from the atom's body, and the 8 skips its size and type. Callers pass both
// positions, since the two versions place the field differently: 16 or 24 in mvhd, 20 or 28 in
// tkhd.
void QTMovieWriter::setDuration(QTAtomRecord* atom, uint64_t value, size_t shortOffset, size_t longOffset)
{
    if (longTimes())
        putBE64(atom->data + 8 + longOffset, value);
    else
        putBE32(atom->data + 8 + shortOffset, uint32_t(value));
}

// Overwrites 4 bytes of the body in place; they must already exist, since nothing grows here.
void QTMovieWriter::updateAtomField32(QTAtomRecord* atom, unsigned value, size_t offset)
{
    putBE32(atom->data + 8 + offset, value);
}

// Tracks live in chained blocks of 4 that are not moved, so pointers held by callers, by queued
// contexts and by mChunkTrack stay valid when tracks are added. The fifth track opens a second
// block.
TrackRecord* QTMovieWriter::allocateTrack()
{
    TrackBlock* b = &mFirstTracks;
    while (b->count >= 4 && b->next)
        b = b->next;
    if (b->count >= 4) {
        b->next = new TrackBlock();
        b = b->next;
    }
    TrackRecord* t = &b->tracks[b->count++];
    *t = TrackRecord();
    return t;
}

// The name is stored as a length byte and at most 255 characters after 24 fixed bytes, and the
// body is rounded up to a multiple of 4. A name of 25 characters needs 50 bytes and gets 52;
// without a name the body is 24 bytes.
QTAtomRecord* QTMovieWriter::insertHandlerAtom(QTAtomRecord* parent, unsigned componentType, unsigned subtype,
                                               unsigned manufacturer, unsigned flags, unsigned flagsMask,
                                               const char* name)
{
    size_t nameLen = name ? std::min<size_t>(std::strlen(name), 255) : 0;
    size_t len = name ? ((25 + nameLen + 3) & ~size_t(3)) : 24;
    std::vector<uint8_t> d(len, 0);
    putBE32(&d[4], componentType);
    putBE32(&d[8], subtype);
    putBE32(&d[12], manufacturer);
    putBE32(&d[16], flags);
    putBE32(&d[20], flagsMask);
    if (name) {
        d[24] = uint8_t(nameLen);
        std::memcpy(&d[25], name, nameLen);
    }
    return mHeader->insertAtom(parent, FCC("hdlr"), d.data(), d.size());
}

QTAtomRecord* QTMovieWriter::insertTimecodeInfoAtom(QTAtomRecord* parent, const char* fontName,
                                                    unsigned short textSize)
{
    size_t nameLen = fontName ? std::min<size_t>(std::strlen(fontName), 255) : 0;
    // Rounded up like the handler's body: 25 fixed bytes and a font name of 13 characters make 38,
    // stored as 40.
    size_t len = (4 + 2 + 2 + 2 + 2 + 6 + 6 + 1 + nameLen + 3) & ~size_t(3);
    std::vector<uint8_t> d(len, 0);
    putBE16(&d[8], textSize);
    // Text colour black, background white.
    putBE16(&d[18], 0xFFFF);
    putBE16(&d[20], 0xFFFF);
    putBE16(&d[22], 0xFFFF);
    d[24] = uint8_t(nameLen);
    if (nameLen)
        std::memcpy(&d[25], fontName, nameLen);
    return mHeader->insertAtom(parent, FCC("tmci"), d.data(), d.size());
}

// A reference is an entry of 12 bytes with its own size, type and one track id. The first one
// creates the tref atom and later ones are appended, so a video track can point to both a timecode
// and a caption track.
void QTMovieWriter::addTrackReference(TrackRecord* track, uint32_t type, uint32_t id)
{
    uint8_t ref[12];
    putBE32(ref, 12);
    putBE32(ref + 4, type);
    putBE32(ref + 8, id);
    if (track->tref)
        mHeader->appendAtomData(track->tref, ref, sizeof(ref));
    else
        track->tref = mHeader->insertAtom(track->trak, track->mdia, FCC("tref"), ref, sizeof(ref));
}

// Builds the track's atom tree with empty sample tables. The atoms that change later (tables, edit
// list, duration fields) are kept in the TrackRecord, because the appends and finaliseDurations
// write into them directly. mediaType selects the static_cast below, so it must agree with the
// descriptor's real type.
TrackRecord* QTMovieWriter::insertTrack(const MediaDescriptor* descriptor, QTAtomAllocator* allocator)
{
    TrackRecord* t = allocateTrack();
    t->kind = descriptor->mediaType;
    t->allocator = allocator;
    t->trackId = ++mTrackCount;
    // The movie header holds the next free track id: after the second track it is 3.
    updateAtomField32(mMvhd, mTrackCount + 1, longTimes() ? 108 : 96);

    uint32_t width = 0, height = 0;
    const uint8_t* entry = nullptr;
    size_t entrySize = 0;
    switch (t->kind) {
    case 0: {
        auto* v = static_cast<const VideoDescriptor*>(descriptor);
        t->mediaTimeScale = v->timeScale;
        t->fixedSampleSize = v->constantSampleSize;
        t->trackFlags = v->videoFlags;
        width = v->width;
        height = v->height;
        entry = v->sampleEntry;
        // The entry starts with its own size, which is capped at the array so that a larger value
        // cannot make the copy below run past it.
        entrySize = getBE32(v->sampleEntry);
        if (entrySize > sizeof(v->sampleEntry))
            entrySize = sizeof(v->sampleEntry);
        break;
    }
    case 1: {
        auto* a = static_cast<const AudioDescriptor*>(descriptor);
        t->mediaTimeScale = a->sampleRate;
        t->fixedSampleSize = a->constantSampleSize;
        entry = a->sampleEntry;
        entrySize = a->entryVersion == 1 ? 52 : 72;
        break;
    }
    case 2: {
        auto* c = static_cast<const TimecodeDescriptor*>(descriptor);
        t->mediaTimeScale = c->timeScale;
        // With a fixed size the stsz table stores one number and no entry per sample.
        t->fixedSampleSize = 4;
        width = c->trackWidth;
        height = 20;
        entry = c->sampleEntry;
        entrySize = 34;
        break;
    }
    case 4: {
        auto* c = static_cast<const CaptionDescriptor*>(descriptor);
        t->mediaTimeScale = c->timeScale;
        entry = c->sampleEntry;
        entrySize = 16;
        break;
    }
    default:
        t->mediaTimeScale = mTimeScale;
        break;
    }

    QTAtomRecord* root = mHeader->getRootAtom();
    t->trak = mHeader->insertAtom(root, mMeta, FCC("trak"), nullptr, 0);

    uint8_t tk[84] = {};
    putBE32(tk, 0x0000000F);
    putBE32(tk + 4, uint32_t(mCreationTime));
    putBE32(tk + 8, uint32_t(mCreationTime));
    putBE32(tk + 12, t->trackId);
    putBE16(tk + 36, t->kind == 1 ? 0x0100 : 0);
    SetIdentityMatrix(reinterpret_cast<FileFormat::MatrixRecord*>(tk + 40));
    // Width and height are 16.16 fixed point: 1920 is stored as 0x07800000.
    putBE32(tk + 76, width << 16);
    putBE32(tk + 80, height << 16);
    // As in mvhd, version 1 adds 12 bytes: the track id moves from 12 to 20, and the 60 bytes
    // behind the duration from 24 to 36.
    if (longTimes()) {
        uint8_t l[96] = {};
        std::memcpy(l, tk, 4);
        // Set after the copy, which brings a version of 0 along with the flags.
        l[0] = 1;
        putBE64(l + 4, mCreationTime);
        putBE64(l + 12, mCreationTime);
        std::memcpy(l + 20, tk + 12, 4);
        std::memcpy(l + 36, tk + 24, 60);
        t->tkhd = mHeader->insertAtom(t->trak, FCC("tkhd"), l, sizeof(l));
    } else {
        t->tkhd = mHeader->insertAtom(t->trak, FCC("tkhd"), tk, sizeof(tk));
    }

    QTAtomRecord* edts = mHeader->insertAtom(t->trak, FCC("edts"), nullptr, 0);
    uint8_t el[8] = {};
    t->elst = mHeader->insertAtom(edts, FCC("elst"), el, sizeof(el));

    // Track references.
    if (t->kind == 2) {
        // Timecode and media tracks may come in either order: a new timecode track is added to the
        // video and audio tracks that exist, and a later one of those picks up mTimecodeTrackId.
        // With two timecode tracks, a later media track refers to the newer one.
        mTimecodeTrackId = t->trackId;
        for (TrackBlock* b = &mFirstTracks; b; b = b->next)
            for (unsigned i = 0; i < b->count; ++i) {
                TrackRecord* o = &b->tracks[i];
                if (o != t && (o->kind == 0 || o->kind == 1))
                    addTrackReference(o, FCC("tmcd"), t->trackId);
            }
    } else if ((t->kind == 0 || t->kind == 1) && mTimecodeTrackId) {
        addTrackReference(t, FCC("tmcd"), mTimecodeTrackId);
    }
    if (t->kind == 0 && mCaptionTrackId)
        addTrackReference(t, FCC("clcp"), mCaptionTrackId);
    // Works as for timecode, but captions are referred to by video tracks alone.
    if (t->kind == 4) {
        mCaptionTrackId = t->trackId;
        for (TrackBlock* b = &mFirstTracks; b; b = b->next)
            for (unsigned i = 0; i < b->count; ++i) {
                TrackRecord* o = &b->tracks[i];
                if (o != t && o->kind == 0)
                    addTrackReference(o, FCC("clcp"), t->trackId);
            }
    }

    t->mdia = mHeader->insertAtom(t->trak, FCC("mdia"), nullptr, 0);
    uint8_t md[24] = {};
    putBE32(md + 4, uint32_t(mCreationTime));
    putBE32(md + 8, uint32_t(mCreationTime));
    putBE32(md + 12, t->mediaTimeScale);
    if (longTimes()) {
        uint8_t l[36] = {1};
        putBE64(l + 4, mCreationTime);
        putBE64(l + 12, mCreationTime);
        putBE32(l + 20, t->mediaTimeScale);
        std::memcpy(l + 32, md + 20, 4);
        t->mdhd = mHeader->insertAtom(t->mdia, FCC("mdhd"), l, sizeof(l));
    } else {
        t->mdhd = mHeader->insertAtom(t->mdia, FCC("mdhd"), md, sizeof(md));
    }

    switch (t->kind) {
    case 0:
        insertHandlerAtom(t->mdia, FCC("mhlr"), FCC("vide"), FCC("appl"), 0x10000000, 0x0001021E,
                          "Apple Video Media Handler");
        break;
    case 1:
        insertHandlerAtom(t->mdia, FCC("mhlr"), FCC("soun"), FCC("appl"), 0, 0, "Apple Sound Media Handler");
        break;
    case 2:
        insertHandlerAtom(t->mdia, FCC("mhlr"), FCC("tmcd"), FCC("appl"), 0, 0, "Time Code Media Handler");
        break;
    case 4:
        insertHandlerAtom(t->mdia, FCC("mhlr"), FCC("clcp"), FCC("appl"), 0, 0, "Closed Caption Media Handler");
        break;
    default:
        break;
    }

    QTAtomRecord* minf = mHeader->insertAtom(t->mdia, FCC("minf"), nullptr, 0);
    if (t->kind == 0) {
        uint8_t v[12] = {0, 0, 0, 1, 0x00, 0x40, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00};
        mHeader->insertAtom(minf, FCC("vmhd"), v, sizeof(v));
    } else if (t->kind == 1) {
        uint8_t s[8] = {};
        mHeader->insertAtom(minf, FCC("smhd"), s, sizeof(s));
    } else if (t->kind == 2) {
        QTAtomRecord* gmhd = mHeader->insertAtom(minf, FCC("gmhd"), nullptr, 0);
        uint8_t g[16] = {0, 0, 0, 0, 0x00, 0x40, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0, 0, 0, 0};
        mHeader->insertAtom(gmhd, FCC("gmin"), g, sizeof(g));
        QTAtomRecord* tmcd = mHeader->insertAtom(gmhd, FCC("tmcd"), nullptr, 0);
        insertTimecodeInfoAtom(tmcd, "Lucida Grande", 12);
    }
    insertHandlerAtom(minf, FCC("dhlr"), FCC("alis"), FCC("appl"), 0x10000001, 0x00010236, "Apple Alias Data Handler");
    QTAtomRecord* dinf = mHeader->insertAtom(minf, FCC("dinf"), nullptr, 0);
    // One data reference of 12 bytes. Its flag of 1 says that the media lies in this same file, so
    // chunk offsets are positions in it.
    uint8_t dr[20] = {};
    putBE32(dr + 4, 1);
    putBE32(dr + 8, 12);
    putBE32(dr + 12, (mContainerFlags & ISOFileType) ? FCC("url ") : FCC("alis"));
    putBE32(dr + 16, 1);
    mHeader->insertAtom(dinf, FCC("dref"), dr, sizeof(dr));

    t->stbl = mHeader->insertAtom(minf, FCC("stbl"), nullptr, 0);
    // The entry follows 8 bytes of version, flags and entry count, and the count is 1.
    std::vector<uint8_t> sd(8 + entrySize, 0);
    putBE32(&sd[4], 1);
    if (entry && entrySize)
        std::memcpy(&sd[8], entry, entrySize);
    QTAtomRecord* stsd = mHeader->insertAtom(t->stbl, FCC("stsd"), sd.data(), sd.size());
    if (t->kind == 0 || t->kind == 1)
        addSampleDescriptionExtensions(stsd, descriptor->extensions, descriptor->extensionCount);
    // Extensions may have any length, so a skip atom brings the size back to a multiple of 4
    // before the tables follow. Its 8-byte header does not change the remainder: at a remainder of
    // 3, one byte of padding adds 9 bytes and 3 + 9 = 12.
    if (t->stbl->totalSize % 4) {
        size_t pad = 4 - t->stbl->totalSize % 4;
        uint8_t z[4] = {};
        mHeader->insertAtom(t->stbl, FCC("skip"), z, pad);
    }
    uint8_t e8[8] = {};
    uint8_t e12[12] = {};
    // A size other than 0 applies to the whole track; with 0, each sample appends its own 4-byte
    // size.
    putBE32(e12 + 4, t->fixedSampleSize);
    // These four tables exist from the start, while stss, ctts and cslg are inserted when a sample
    // first needs them.
    t->stts = mHeader->insertAtom(t->stbl, FCC("stts"), e8, 8, allocator);
    t->stsc = mHeader->insertAtom(t->stbl, FCC("stsc"), e8, 8, allocator);
    t->stsz = mHeader->insertAtom(t->stbl, FCC("stsz"), e12, 12, allocator);
    t->co64 = mHeader->insertAtom(t->stbl, FCC("co64"), e8, 8, allocator);
    return t;
}

// The extensions are appended at the end of stsd, but they belong to the one sample entry there,
// so that entry's size must grow with them. An entry of 86 bytes with an extension of 40 bytes
// becomes 86 + 48 = 134.
void QTMovieWriter::addSampleDescriptionExtensions(QTAtomRecord* stsd, const MediaDescriptorExtension* extensions,
                                                   unsigned count)
{
    if (!count || !extensions)
        return;
    uint64_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t h[8];
        putBE32(h, uint32_t(extensions[i].size + 8));
        putBE32(h + 4, extensions[i].type);
        mHeader->appendAtomData(stsd, h, 8);
        if (extensions[i].size)
            mHeader->appendAtomData(stsd, extensions[i].data, size_t(extensions[i].size));
        total += extensions[i].size + 8;
    }
    // The entry's size follows 8 bytes of atom header and 8 of version and count. The pointer is
    // taken after the appends, since growing an atom may replace its buffer.
    uint8_t* sizeField = stsd->data + 16;
    putBE32(sizeField, uint32_t(getBE32(sizeField) + total));
}

// Time-to-sample table: version and flags, count, then (count, delta) pairs.
uint32_t QTMovieWriter::sttsLastDelta(TrackRecord* t) const
{
    // Entry i starts at 16 + 8 * i of the atom's data, so the last of three is at 32; the duration
    // is its second word. A table without entries gives 0.
    return t->sttsEntryCount ? getBE32(t->stts->data + 16 + (t->sttsEntryCount - 1) * 8 + 4) : 0;
}

uint32_t QTMovieWriter::sttsLastCount(TrackRecord* t) const
{
    return t->sttsEntryCount ? getBE32(t->stts->data + 16 + (t->sttsEntryCount - 1) * 8) : 0;
}

// Neighbouring samples of equal duration share one entry: adding 1 of 100 to a last entry (9, 100)
// makes it (10, 100). A new entry must also raise the count at offset 4 of the body.
void QTMovieWriter::sttsAdd(TrackRecord* t, uint32_t count, uint32_t duration)
{
    if (t->sttsEntryCount && sttsLastDelta(t) == duration) {
        uint8_t* p = t->stts->data + 16 + (t->sttsEntryCount - 1) * 8;
        putBE32(p, getBE32(p) + count);
        return;
    }
    uint8_t e[8];
    putBE32(e, count);
    putBE32(e + 4, duration);
    mHeader->appendAtomData(t->stts, e, 8);
    ++t->sttsEntryCount;
    updateAtomField32(t->stts, t->sttsEntryCount, 4);
}

// Removes the last sample from the table so that it can be added again with another duration. An
// entry that would drop to 0 samples goes entirely, and a following sttsAdd can then join the
// entry before it.
void QTMovieWriter::sttsTakeBackOne(TrackRecord* t)
{
    if (!t->sttsEntryCount)
        return;
    uint32_t c = sttsLastCount(t);
    if (c <= 1) {
        mHeader->adjustAtomDataSize(t->stts, -8);
        --t->sttsEntryCount;
        updateAtomField32(t->stts, t->sttsEntryCount, 4);
    } else {
        putBE32(t->stts->data + 16 + (t->sttsEntryCount - 1) * 8, c - 1);
    }
}

// Queues the pointer and not a copy, so the memory must last until the delegate gets
// mediaSampleReleased. A full queue is flushed before the entry goes in, and again when this entry
// fills it. inserted is set before that second flush: from there on the queue releases the
// context, and a caller that catches an error must not do so as well.
void QTMovieWriter::queueEntry(const void* base, size_t length, const MediaSampleContext* ctx, bool* inserted)
{
    if (mQueued >= mQueue.size())
        flushMediaData(false);
    if (mQueued >= mQueue.size())
        throwIo();
    mQueue[mQueued].iov_base = const_cast<void*>(base);
    mQueue[mQueued].iov_len = length;
    mContexts[mQueued] = ctx ? *ctx : MediaSampleContext();
    ++mQueued;
    mQueueBytes += length;
    mChunkBytes += length;
    if (inserted)
        *inserted = true;
    if (mQueued >= mQueue.size())
        flushMediaData(false);
}

// Writes queued media at mDataOffset. With all set to false, a tail is held back so that the write
// ends on a multiple of the i/o size, or else of the disk alignment. If either tail would cut into
// the first entry, nothing is held back. At least the first entry thus goes out whole, and a full
// queue gains a free slot.
void QTMovieWriter::flushMediaData(bool all)
{
    if (!mQueued)
        return;
    // The file start says media may follow before the first media byte goes out: a take whose
    // start still says none holds no frame.
    if (!mJournalPath.empty() && !mMediaMarked) {
        mMediaMarked = true;
        writeFileStart(mHeaderPosition ? mHeaderPosition : mDataOffset);
    }
    // With mDataOffset 4096 and 10000 bytes queued, the end is 14096. An i/o size of 4096 gives a
    // tail of 14096 & 4095 = 1808, so 8192 bytes are written and the file ends at 12288.
    const unsigned long long end = mDataOffset + mQueueBytes;
    unsigned long long tail = 0;
    if (!all) {
        const unsigned long long afterFirst = mQueueBytes - mQueue[0].iov_len;
        tail = end & (mIoSize - 1);
        if (tail > afterFirst)
            tail = end & (mDiskAlignment - 1);
        if (tail > afterFirst)
            tail = 0;
    }
    // Entries written now: [0, n), the last of them possibly only its first splitFront bytes.
    size_t n = mQueued;
    size_t splitFront = 0;
    bool split = false;
    unsigned long long left = tail;
    // Takes the tail off from the back. With a tail of 1808 and last entries of 3000 and 1000
    // bytes, the 1000 stay queued whole, and the entry before them is written up to splitFront =
    // 3000 - 808 = 2192.
    while (left > 0 && n > 0) {
        size_t len = mQueue[n - 1].iov_len;
        if (left >= len) {
            left -= len;
            --n;
        } else {
            split = true;
            splitFront = len - size_t(left);
            left = 0;
        }
    }
    // Works on a copy, because the loop below moves bases and lengths, and after an error the
    // queue must still describe the full media for another try.
    std::vector<iovec> list(mQueue.begin(), mQueue.begin() + long(n));
    if (split)
        list[n - 1].iov_len = splitFront;
    const unsigned long long want = mQueueBytes - tail;
    // Short writes continue where they stopped; an error leaves queue and offset as they were.
    unsigned long long done = 0;
    size_t first = 0;
    while (done < want) {
        ssize_t got = mFile.writev(&list[first], int(list.size() - first), (long long)(mDataOffset + done));
        if (got <= 0)
            throwIo();
        done += uint64_t(got);
        size_t g = size_t(got);
        while (first < list.size() && g >= list[first].iov_len) {
            g -= list[first].iov_len;
            ++first;
        }
        if (first < list.size() && g) {
            list[first].iov_base = static_cast<uint8_t*>(list[first].iov_base) + g;
            list[first].iov_len -= g;
        }
    }
    // Advances once everything wanted is written, so a retry after an error starts at the same
    // place.
    mDataOffset += want;
    // A split entry is not released yet: its unwritten rest still points into the caller's memory.
    size_t whole = split ? n - 1 : n;
    for (size_t i = 0; i < whole; ++i)
        if (mContexts[i].present) {
            mContexts[i].present = false;
            mDelegate->mediaSampleReleased(mContexts[i].context, mContexts[i].track);
        }
    size_t keepFrom = whole;
    size_t k = 0;
    // The entries that stay move to the front together with their contexts.
    for (size_t i = keepFrom; i < mQueued; ++i, ++k) {
        mQueue[k] = mQueue[i];
        mContexts[k] = mContexts[i];
    }
    if (split) {
        // After the move the split entry is the first one; it now begins at its unwritten part.
        mQueue[0].iov_base = static_cast<uint8_t*>(mQueue[0].iov_base) + splitFront;
        mQueue[0].iov_len -= splitFront;
    }
    mQueued = k;
    mQueueBytes = tail;
}

// Queues zeros up to the next multiple of alignment: an end of 10000 with 4096 leaves a remainder
// of 1808 and adds 2288 bytes. They come from mZero, which is why that store covers the larger of
// the two alignments. The entry has no context, so nothing is released for it.
bool QTMovieWriter::padFileOffsetToAlignment(size_t alignment)
{
    if (alignment <= 1)
        return false;
    unsigned long long end = getDataSize();
    size_t rem = size_t(end & (alignment - 1));
    if (!rem)
        return false;
    queueEntry(mZero, alignment - rem, nullptr, nullptr);
    return true;
}

bool QTMovieWriter::willCreateNewChunkForSample(TrackRecord* track, size_t bytes) const
{
    return !mChunkTrack || track->preferredChunkSize < mChunkBytes + bytes;
}

// Puts a header further on in the file and leaves the space before it for media. A position inside
// the header on disk is moved behind it, since that one stays in use until the file start points
// to the new one. The file length is set first and remembered in mLength, the least size
// takeIsIntact accepts.
void QTMovieWriter::placeHeaderAhead(unsigned long long position)
{
    if (position < mHeaderPosition + mHeaderSizeOnDisk && mHeaderSizeOnDisk)
        position = roundUp(mHeaderPosition + mHeaderSizeOnDisk, mDiskAlignment);
    mLength = roundUp(position + mHeader->getHeaderSize(), mDiskAlignment);
    mFile.setFileLength((long long)mLength);
    writeHeader(position);
}

// Starts a chunk: notes its offset and resets the sample and byte counters. A header that lies
// ahead in the file is first moved on when the chunk could reach it, or media would run over it.
// mHeaderPosition is 0 before the first header, so with a preallocation the first chunk places
// one.
void QTMovieWriter::openChunk(TrackRecord* track, size_t bytes)
{
    // A single sample may be larger than the preferred chunk size.
    size_t need = std::max(track->preferredChunkSize, bytes);
    unsigned long long end = getDataSize();
    if ((mPreallocation || mHeaderSizeOnDisk) && end + need > mHeaderPosition) {
        unsigned long long pos = roundUp(end + std::max<unsigned long long>(mPreallocation, need), mDiskAlignment);
        if (pos >= mHeaderPosition)
            placeHeaderAhead(pos);
    }
    mChunkTrack = track;
    mChunkSamples = 0;
    mChunkBytes = 0;
    mChunkLimit = track->preferredChunkSize;
    uint8_t off[8];
    // Takes getDataSize and not mDataOffset, because media still in the queue comes before this
    // chunk.
    putBE64(off, getDataSize());
    mHeader->appendAtomData(track->co64, off, 8);
    ++track->chunkCount;
    updateAtomField32(track->co64, track->chunkCount, 4);
}

// The stsc table lists changes in the number of samples per chunk: chunks of 10, 10 and 7 samples
// give entries for chunks 1 and 3. The number is final when the chunk closes, so checkpointIfDue
// and flush close it before they record the tables. The padding lets the next chunk start on its
// alignment.
void QTMovieWriter::closeCurrentChunk()
{
    if (!mChunkTrack)
        return;
    TrackRecord* t = mChunkTrack;
    if (mChunkSamples && mChunkSamples != t->lastSamplesPerChunk) {
        uint8_t e[12];
        putBE32(e, t->chunkCount);
        putBE32(e + 4, mChunkSamples);
        putBE32(e + 8, 1);
        mHeader->appendAtomData(t->stsc, e, 12);
        ++t->stscEntryCount;
        updateAtomField32(t->stsc, t->stscEntryCount, 4);
        t->lastSamplesPerChunk = mChunkSamples;
    }
    mChunkTrack = nullptr;
    padFileOffsetToAlignment(mChunkAlignment);
}

// Appends one sample made of one or more parts. The argument checks come first, so a sample they
// refuse has no table entry; then follow a due checkpoint, disk room, the chunk, the tables and
// the bytes. The context goes back once in either case: through the queue when the last part got
// in, through the handler below when it did not.
void QTMovieWriter::appendTrackMediaSampleV(TrackRecord* t, const iovec* parts, unsigned count,
                                            unsigned decodeTime, unsigned displayTime, unsigned duration,
                                            unsigned flags, unsigned long context)
{
    bool queued = false;
    try {
        size_t sum = 0;
        for (unsigned i = 0; i < count; ++i)
            sum += parts[i].iov_len;
        // Applies to one sample and is cleared before a check can throw, so that it does not carry
        // over to the next.
        size_t override = t->nextSampleSizeOverride;
        t->nextSampleSizeOverride = 0;
        if (t->fixedSampleSize && sum != t->fixedSampleSize)
            throw std::invalid_argument("Sample size does not match fixed data size");
        // A negative lastDecodeTime means that no sample has come yet; after that, decode times
        // must rise strictly.
        if (t->lastDecodeTime >= 0 && int64_t(decodeTime) <= t->lastDecodeTime)
            throw std::invalid_argument("Sample time is earler than previous sample");
        if (duration == 0)
            throw std::invalid_argument("Sample duration cannot be 0");
        if (override > sum)
            throw std::invalid_argument("Sample size override value cannot exceed size of data to be written");
        if (sum > 0xFFFFFFFFu)
            throw std::invalid_argument("Sample size does not fit the sample table");
        checkpointIfDue(t);
        makeRoomFor(sum);
        t->lastDecodeTime = decodeTime;

        // A chunk holds one track's samples and stays within mChunkLimit. A chunk that is still
        // empty takes a sample of any size, so one above the limit gets a chunk to itself.
        if (!mChunkTrack)
            openChunk(t, sum);
        else if (mChunkTrack != t || (mChunkSamples && mChunkBytes + sum > mChunkLimit)) {
            closeCurrentChunk();
            openChunk(t, sum);
        }

        int64_t decode = decodeTime;
        int64_t display = displayTime;
        uint64_t dur = duration;
        // The table stores durations and no times, so a sample that comes off schedule changes the
        // duration of the one before. Expected at 1000 but arriving at 1050 after a sample of 100,
        // it turns that one into 150 and raises the totals by 50. This also shrinks a last sample
        // that finaliseDurations has stretched. A duration below 1 becomes 1, and decode then
        // follows the table.
        if (uint64_t(decode) != t->nextDecodeTime) {
            int64_t diff = decode - int64_t(t->nextDecodeTime);
            if (t->sampleCount > 0) {
                uint32_t prev = sttsLastDelta(t);
                int64_t retimed = int64_t(prev) + diff;
                if (retimed <= 0)
                    retimed = 1;
                sttsTakeBackOne(t);
                sttsAdd(t, 1, uint32_t(retimed));
                int64_t change = retimed - int64_t(prev);
                t->pendingMediaDuration = uint64_t(int64_t(t->pendingMediaDuration) + change);
                t->trackDuration = uint64_t(int64_t(t->trackDuration) + change);
                t->nextDecodeTime = uint64_t(int64_t(t->nextDecodeTime) + change);
                decode = int64_t(t->nextDecodeTime);
            } else {
                // There is no earlier sample to stretch, so the first one is lengthened itself:
                // with nextDecodeTime at 0, a start at 500 and a duration of 100 become 600 from
                // time 0. display moves back by the same 500.
                dur = uint64_t(int64_t(dur) + diff);
                display = std::max<int64_t>(0, display - diff);
                decode = int64_t(t->nextDecodeTime);
            }
        }

        if (!t->fixedSampleSize) {
            uint8_t s[4];
            // The table gets the override, while the file still receives the full sum of bytes.
            putBE32(s, uint32_t(override ? override : sum));
            mHeader->appendAtomData(t->stsz, s, 4);
        }
        // Raised before appendSyncSample, which stores this count as the sample's number.
        ++t->sampleCount;
        updateAtomField32(t->stsz, t->sampleCount, 8);
        sttsAdd(t, 1, uint32_t(dur));
        t->nextDecodeTime += dur;
        addPresented(t, dur);
        ++mChunkSamples;

        if (t->kind == 0 && (t->trackFlags & 1)) {
            if (flags & 1)
                appendSyncSample(t);
            // How long after decoding the sample is shown: decode 1001 and display 3003 give 2002.
            // A sample shown before its decode time has a negative offset.
            int64_t offset = display - decode;
            if (offset > INT32_MAX || offset < INT32_MIN)
                throw std::invalid_argument("Composition offset out of range");
            uint64_t cts = uint64_t(std::max<int64_t>(0, display));
            if (!t->offsetSeen || cts < t->leastComposition)
                t->leastComposition = cts;
            t->greatestCompositionEnd = std::max<uint64_t>(t->greatestCompositionEnd, cts + dur);
            appendCompositionOffset(t, int(offset));
        }

        // Goes with the last part, so the caller's memory is held until the sample's final byte is
        // written.
        MediaSampleContext ctx{context, t, true};
        for (unsigned i = 0; i < count; ++i) {
            queueEntry(parts[i].iov_base, parts[i].iov_len, i + 1 == count ? &ctx : nullptr,
                       i + 1 == count ? &queued : nullptr);
        }
        // The bytes past the override belong to no sample. Readers look for the next sample
        // directly after the stated size, so it has to begin a new chunk.
        if (override && override != sum)
            closeCurrentChunk();
        // Without parts nothing enters the queue that could release the context later.
        if (!count) {
            queued = true;
            mDelegate->mediaSampleReleased(context, t);
        }
    } catch (...) {
        if (!queued)
            mDelegate->mediaSampleReleased(context, t);
        throw;
    }
}

void QTMovieWriter::appendTrackMediaSample(TrackRecord* track, const void* data, size_t length, unsigned time,
                                           unsigned duration, unsigned flags, unsigned long context)
{
    // The iovec itself may live on the stack: queueEntry copies its base and length, and the bytes
    // behind it are what must last.
    iovec v{const_cast<void*>(data), length};
    appendTrackMediaSampleV(track, &v, 1, time, time, duration, flags, context);
}

void QTMovieWriter::appendTrackMediaSample(TrackRecord* track, const void* data, size_t length, unsigned decodeTime,
                                           unsigned displayTime, unsigned duration, unsigned flags,
                                           unsigned long context)
{
    iovec v{const_cast<void*>(data), length};
    appendTrackMediaSampleV(track, &v, 1, decodeTime, displayTime, duration, flags, context);
}

// Appends a block of equal samples with one update per table: 1024 audio samples of duration 1
// extend the stts run by 1024 and the sample count with it. This needs a fixed size, as no sizes
// are stored here. Times continue from nextDecodeTime, so there is no gap to correct.
void QTMovieWriter::appendTrackMediaSamplesV(TrackRecord* t, const iovec* parts, unsigned count,
                                             unsigned sampleCount, unsigned duration, unsigned long context)
{
    if (sampleCount == 1) {
        unsigned at = unsigned(t->nextDecodeTime);
        appendTrackMediaSampleV(t, parts, count, at, at, duration, 0, context);
        return;
    }
    bool queued = false;
    try {
        if (!t->fixedSampleSize)
            throw std::invalid_argument("Track must have fixed sample size");
        if (duration == 0)
            throw std::invalid_argument("Sample duration cannot be 0");
        if (sampleCount == 0) {
            // Set before the call, so the handler below does not repeat the release if the
            // delegate throws.
            queued = true;
            mDelegate->mediaSampleReleased(context, t);
            return;
        }
        size_t sum = 0;
        for (unsigned i = 0; i < count; ++i)
            sum += parts[i].iov_len;
        checkpointIfDue(t);
        makeRoomFor(sum);
        t->lastDecodeTime = int64_t(t->nextDecodeTime);
        if (!mChunkTrack)
            openChunk(t, sum);
        else if (mChunkTrack != t || (mChunkSamples && mChunkBytes + sum > mChunkLimit)) {
            closeCurrentChunk();
            openChunk(t, sum);
        }
        t->sampleCount += sampleCount;
        updateAtomField32(t->stsz, t->sampleCount, 8);
        sttsAdd(t, sampleCount, duration);
        uint64_t span = uint64_t(sampleCount) * duration;
        t->nextDecodeTime += span;
        addPresented(t, span);
        mChunkSamples += sampleCount;
        MediaSampleContext ctx{context, t, true};
        for (unsigned i = 0; i < count; ++i) {
            queueEntry(parts[i].iov_base, parts[i].iov_len, i + 1 == count ? &ctx : nullptr,
                       i + 1 == count ? &queued : nullptr);
        }
        if (!count) {
            queued = true;
            mDelegate->mediaSampleReleased(context, t);
        }
    } catch (...) {
        if (!queued)
            mDelegate->mediaSampleReleased(context, t);
        throw;
    }
}

void QTMovieWriter::appendTrackMediaSamples(TrackRecord* track, const void* data, size_t length,
                                            unsigned sampleCount, unsigned duration, unsigned long context)
{
    iovec v{const_cast<void*>(data), length};
    appendTrackMediaSamplesV(track, &v, 1, sampleCount, duration, context);
}

// The table is created with the first sync sample. Readers take a track without stss to have
// nothing but sync samples, so an empty table would say something else. Numbers count from 1.
void QTMovieWriter::appendSyncSample(TrackRecord* t)
{
    if (!t->stss) {
        uint8_t e[8] = {};
        t->stss = mHeader->insertAtom(t->stbl, FCC("stss"), e, 8, t->allocator);
    }
    uint8_t n[4];
    putBE32(n, t->sampleCount);
    mHeader->appendAtomData(t->stss, n, 4);
    ++t->syncSampleCount;
    updateAtomField32(t->stss, t->syncSampleCount, 4);
}

// Collects equal offsets in a run and writes the run when the offset changes: 2, 2, 0 commits (2
// samples, offset 2) at the third sample. The run still open at the end is committed by
// finaliseDurations.
void QTMovieWriter::appendCompositionOffset(TrackRecord* t, int offset)
{
    if (!t->offsetSeen) {
        t->offsetSeen = true;
        t->currentOffset = t->greatestOffset = t->leastOffset = t->firstOffset = offset;
        t->currentRun = 1;
        return;
    }
    t->greatestOffset = std::max(t->greatestOffset, int32_t(offset));
    t->leastOffset = std::min(t->leastOffset, int32_t(offset));
    if (offset == t->currentOffset) {
        ++t->currentRun;
    } else {
        commitCompositionOffset(t);
        t->currentOffset = offset;
        t->currentRun = 1;
    }
}

// Moves the open run into ctts and empties it, so a second call adds nothing. A checkpoint can
// come in the middle of a run; the samples after it form a new run with the same offset, which is
// joined to the last entry: 30 samples committed and 12 more make 42.
void QTMovieWriter::commitCompositionOffset(TrackRecord* t)
{
    if (!t->offsetSeen || t->currentRun == 0)
        return;
    if (!t->ctts) {
        // Version 1 declares the offsets as signed.
        uint8_t e[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        t->ctts = mHeader->insertAtom(t->stbl, FCC("ctts"), e, 8, t->allocator);
        uint8_t c[24] = {};
        t->cslg = mHeader->insertAtom(t->stbl, FCC("cslg"), c, 24, t->allocator);
        t->cttsEntryCount = 0;
    }
    if (t->cttsEntryCount > 0 && t->currentOffset == t->lastCommittedOffset) {
        uint8_t* p = t->ctts->data + 16 + (t->cttsEntryCount - 1) * 8;
        t->lastCommittedCount += t->currentRun;
        putBE32(p, t->lastCommittedCount);
    } else {
        uint8_t e[8];
        putBE32(e, t->currentRun);
        putBE32(e + 4, uint32_t(t->currentOffset));
        mHeader->appendAtomData(t->ctts, e, 8);
        ++t->cttsEntryCount;
        updateAtomField32(t->ctts, uint32_t(t->cttsEntryCount), 4);
        t->lastCommittedOffset = t->currentOffset;
        t->lastCommittedCount = t->currentRun;
    }
    // The shift that would lift the least offset to zero: -1001 gives 1001. The cslg fields are
    // overwritten on each commit, as the extremes may have moved.
    int32_t shift = t->leastOffset < 0 ? -t->leastOffset : 0;
    updateAtomField32(t->cslg, uint32_t(shift), 4);
    updateAtomField32(t->cslg, uint32_t(t->leastOffset), 8);
    updateAtomField32(t->cslg, uint32_t(t->greatestOffset), 12);
    updateAtomField32(t->cslg, uint32_t(t->leastComposition), 16);
    updateAtomField32(t->cslg, uint32_t(t->greatestCompositionEnd), 20);
    t->currentRun = 0;
}

// Writes the media since the edit's start as an edit entry, in the movie's time scale and rounded
// up: 1001 units at 24000 are 25.025 at 600 and become 26. A last entry that is not empty is
// overwritten, because mediaDuration covers that same edit from its start; repeated checkpoints
// lengthen one edit instead of adding more.
void QTMovieWriter::commitEdit(TrackRecord* t, int64_t mediaTime, uint64_t mediaDuration, uint64_t largestSegment)
{
    if (mediaDuration == 0 || !t->elst || !t->mediaTimeScale)
        return;
    uint64_t seg = ceilDiv(mediaDuration * mTimeScale, t->mediaTimeScale);
    if (seg > largestSegment)
        seg = largestSegment;
    if (mediaTime != -1 && t->editEntryCount > 0 && !t->lastEditIsEmpty) {
        updateAtomField32(t->elst, uint32_t(seg), 8 + (t->editEntryCount - 1) * 12);
        return;
    }
    uint8_t e[12];
    putBE32(e, uint32_t(seg));
    putBE32(e + 4, uint32_t(int32_t(mediaTime)));
    putBE32(e + 8, 0x00010000);
    mHeader->appendAtomData(t->elst, e, 12);
    ++t->editEntryCount;
    updateAtomField32(t->elst, t->editEntryCount, 4);
    t->lastEditIsEmpty = mediaTime == -1;
}

// Closes the current edit and adds a gap after it. editMediaStart then moves past the media
// presented so far and the pending duration restarts at 0, so the samples that follow the gap form
// an edit of their own. Returns the media length of the edit that was closed.
unsigned QTMovieWriter::appendTrackEmptyEdit(TrackRecord* t, unsigned mediaDuration)
{
    uint64_t pending = t->pendingMediaDuration;
    commitEdit(t, int64_t(t->editMediaStart), pending, UINT64_MAX);
    if (mediaDuration) {
        uint64_t seg = ceilDiv(uint64_t(mediaDuration) * mTimeScale, t->mediaTimeScale);
        uint8_t e[12];
        putBE32(e, uint32_t(seg));
        // A media time of -1 marks the segment as empty.
        putBE32(e + 4, 0xFFFFFFFFu);
        putBE32(e + 8, 0x00010000);
        mHeader->appendAtomData(t->elst, e, 12);
        ++t->editEntryCount;
        updateAtomField32(t->elst, t->editEntryCount, 4);
        t->lastEditIsEmpty = true;
    }
    // The gap lengthens the track but not nextDecodeTime, as it holds no media.
    t->trackDuration += mediaDuration;
    t->editMediaStart += pending;
    t->pendingMediaDuration = 0;
    return unsigned(pending);
}

void QTMovieWriter::skipTrackMediaStart(TrackRecord* t, unsigned mediaDuration)
{
    // addPresented settles each sample's presented part when it is appended, so a skip set later
    // would miss the samples already counted.
    if (t->sampleCount > 0)
        throw std::logic_error("The media start is skipped before the first sample");
    // Samples are stored in full; the edit just begins later in them. After a skip of 2112, it
    // starts at media time 2112.
    t->editMediaStart += mediaDuration;
    // Composition offsets move a delayed track's presentation along with its edit: its length
    // stays. Elsewhere (priming) the media skipped is not presented.
    if (!(t->kind == 0 && (t->trackFlags & 1)))
        t->mediaSkip += mediaDuration;
}

void QTMovieWriter::commitMediaEdit(TrackRecord* t, unsigned largestSegment)
{
    commitEdit(t, int64_t(t->editMediaStart), t->pendingMediaDuration, largestSegment);
}

// The first pass finds the movie's length L. The second stretches the last sample of video and
// timecode tracks that are shorter, then writes the media, edit and track durations. It runs at
// each checkpoint and header write, while samples may still follow: the next one finds its decode
// time before nextDecodeTime, and the append corrects the stretched duration.
void QTMovieWriter::finaliseDurations()
{
    // The one-second timecode sample does not lengthen a shorter movie: the movie lasts as long
    // as its media, and only a movie of timecode alone takes the timecode's length.
    uint64_t L = 0, timecodeOnly = 0;
    for (TrackBlock* b = &mFirstTracks; b; b = b->next)
        for (unsigned i = 0; i < b->count; ++i) {
            TrackRecord* t = &b->tracks[i];
            if (!t->mediaTimeScale)
                continue;
            // Rounded down here but up for W below, so the longest track does not count as shorter
            // than the movie.
            uint64_t d = t->trackDuration * mTimeScale / t->mediaTimeScale;
            if (t->kind == 2)
                timecodeOnly = std::max(timecodeOnly, d);
            else
                L = std::max(L, d);
        }
    if (L == 0)
        L = timecodeOnly;
    for (TrackBlock* b = &mFirstTracks; b; b = b->next)
        for (unsigned i = 0; i < b->count; ++i) {
            TrackRecord* t = &b->tracks[i];
            if (!t->mediaTimeScale)
                continue;
            uint64_t W = ceilDiv(t->trackDuration * mTimeScale, t->mediaTimeScale);
            uint64_t A = std::min(L, W);
            if (W < L && (t->kind == 0 || t->kind == 2) && t->sttsEntryCount) {
                // With L 1200 at scale 600 and a track of 47 samples of 1000 at 24000, W is 1175
                // and C is 48000. The last sample grows by 1000 to 2000.
                uint64_t C = ceilDiv(L * t->mediaTimeScale, mTimeScale);
                if (C != t->trackDuration) {
                    int64_t diff = int64_t(C) - int64_t(t->trackDuration);
                    uint32_t delta = sttsLastDelta(t);
                    uint32_t E = uint32_t(int64_t(delta) + diff);
                    // The last sample already has an entry of its own, so its duration is changed
                    // there. If that makes it equal to the entry before, the sample is taken back
                    // and added again, which joins the two.
                    if (sttsLastCount(t) == 1) {
                        uint32_t before = t->sttsEntryCount >= 2
                                              ? getBE32(t->stts->data + 16 + (t->sttsEntryCount - 2) * 8 + 4)
                                              : 0;
                        if (t->sttsEntryCount >= 2 && E == before) {
                            sttsTakeBackOne(t);
                            sttsAdd(t, 1, E);
                        } else {
                            putBE32(t->stts->data + 16 + (t->sttsEntryCount - 1) * 8 + 4, E);
                        }
                    } else {
                        // The last sample shares its entry, so it is split off: (47, 1000) becomes
                        // (46, 1000) and (1, 2000).
                        sttsTakeBackOne(t);
                        uint8_t e[8];
                        putBE32(e, 1);
                        putBE32(e + 4, E);
                        mHeader->appendAtomData(t->stts, e, 8);
                        ++t->sttsEntryCount;
                        updateAtomField32(t->stts, t->sttsEntryCount, 4);
                    }
                    t->nextDecodeTime = uint64_t(int64_t(t->nextDecodeTime) + diff);
                    t->pendingMediaDuration = uint64_t(int64_t(t->pendingMediaDuration) + diff);
                    t->trackDuration = C;
                }
                A = L;
            }
            // The media header counts the stored media, with a skipped start included; the track
            // header gets the presented length in the movie's scale.
            setDuration(t->mdhd, t->nextDecodeTime, 16, 24);
            commitEdit(t, int64_t(t->editMediaStart), t->pendingMediaDuration, L);
            setDuration(t->tkhd, A, 20, 28);
            commitCompositionOffset(t);
        }
    setDuration(mMvhd, L, 16, 24);
}

// Writes and syncs the header and then points the file start at it. If this stops halfway, the
// start still names the previous state. finaliseDurations comes before the flush of the header, as
// it can add entries.
void QTMovieWriter::writeHeader(unsigned long long position)
{
    // The data a header describes reaches the file before the header that points at it.
    flushMediaData(true);
    finaliseDurations();
    mHeader->flushHeader(mFile, (long long)position, mDiskAlignment, mZero);
    mFile.sync();
    if (position != 0)
        writeFileStart(position);
    mHeaderPosition = position;
    // Read after finaliseDurations, which may have enlarged the header. placeHeaderAhead and flush
    // use it to keep clear of this copy.
    mHeaderSizeOnDisk = mHeader->getHeaderSize();
}

// Writes the type atom and the mdat header, whose size ends the media at position, and for a
// journaled take its id block. Zeros fill the rest up to the disk alignment: 44 bytes at 512 are
// followed by 468. dataStart has kept this area free of media.
void QTMovieWriter::writeFileStart(unsigned long long position)
{
    uint8_t start[kTakeIdAt + kTakeIdSize] = {};
    const size_t n = makeFileStart(mContainerFlags, position, start);
    size_t used = n;
    if (!mJournalPath.empty()) {
        MakeTakeIdBlock(mTakeId, mMediaMarked, start + kTakeIdAt);
        used = sizeof(start);
    }
    iovec v[2];
    v[0].iov_base = start;
    v[0].iov_len = used;
    int count = 1;
    size_t pad = size_t(roundUp(used, mDiskAlignment) - used);
    if (pad) {
        v[1].iov_base = mZero;
        v[1].iov_len = pad;
        count = 2;
    }
    ssize_t got = mFile.writev(v, count, 0);
    if (got != ssize_t(used + pad))
        throwIo();
    mFile.sync();
    // What takeIsIntact later compares the file with.
    mStart.assign(start, start + used);
}

bool QTMovieWriter::takeIsIntact()
{
    // A take once found changed stays so. Before a first file start has been written there is
    // nothing to compare, and the take counts as intact.
    if (mChanged || mStart.empty())
        return !mChanged;
    struct stat own {};
    std::vector<uint8_t> there(mStart.size());
    ssize_t got = ::pread(mFile.fd, there.data(), there.size(), 0);
    // Its own file, still named (a move on its volume, alone or with its folder, keeps it the
    // take), no shorter than the writer made it, starting as the writer left it. Its journal is no
    // part of it: one removed or replaced is made again.
    mChanged = ::fstat(mFile.fd, &own) != 0 || own.st_nlink == 0 || uint64_t(own.st_size) < mLength
               || got != ssize_t(there.size()) || there != mStart;
    return !mChanged;
}

// Fills in the optional type atom and 16 bytes that open the media, and returns the bytes used, at
// most 28 + 16 = 44.
size_t QTMovieWriter::makeFileStart(unsigned containerFlags, unsigned long long position, uint8_t start[48])
{
    std::memset(start, 0, 48);
    size_t n = 0;
    if (!(containerFlags & NoFileType)) {
        if (containerFlags & ISOFileType) {
            putBE32(start, 28);
            putBE32(start + 4, FCC("ftyp"));
            putBE32(start + 8, FCC("isom"));
            putBE32(start + 12, 1);
            putBE32(start + 16, FCC("iso4"));
            putBE32(start + 20, (containerFlags & ISOWithAVC) ? FCC("avc1") : FCC("isom"));
            putBE32(start + 24, FCC("isom"));
            n = 28;
        } else {
            putBE32(start, 24);
            putBE32(start + 4, FCC("ftyp"));
            putBE32(start + 8, FCC("qt  "));
            putBE32(start + 12, 0x20050300);
            putBE32(start + 16, FCC("qt  "));
            n = 24;
        }
    }
    // Up to 0x100000007, an empty wide atom of 8 bytes stands before an mdat with a 32-bit size,
    // at most 0xFFFFFFFF. Beyond that, the same 16 bytes hold one mdat with a 64-bit size, so the
    // media stays in place when it outgrows the short form. With n 24 and position 1,000,024, the
    // short mdat size is 999,992.
    unsigned long long distance = position - n;
    if (distance <= 0x100000007ULL) {
        putBE32(start + n, 8);
        putBE32(start + n + 4, FCC("wide"));
        putBE32(start + n + 8, uint32_t(distance - 8));
        putBE32(start + n + 12, FCC("mdat"));
    } else {
        putBE32(start + n, 1);
        putBE32(start + n + 4, FCC("mdat"));
        putBE64(start + n + 8, distance);
    }
    return n + 16;
}

// Leaves at least this much room between the current end of the data and the header. A header
// already further ahead is kept.
void QTMovieWriter::preallocateFile(unsigned long long bytes)
{
    unsigned long long pos = roundUp(getDataSize() + bytes, mDiskAlignment);
    if (pos < mHeaderPosition)
        return;
    placeHeaderAhead(pos);
}

// Has to come before createFile: the path decides how large the file start is and whether it
// carries a take id.
void QTMovieWriter::setJournal(const std::string& journalPath, const std::string& takeName)
{
    mJournalPath = journalPath;
    mTakeName = takeName;
}

// Runs before a sample is added. The first checkpoint comes with the track's second append, later
// ones when the track has gained a second: marked at 48000 with a scale of 24000, it is due at
// 72000. Timecode tracks do not trigger one.
void QTMovieWriter::checkpointIfDue(TrackRecord* t)
{
    if (mJournalPath.empty() || t->kind == 2 || !t->mediaTimeScale)
        return;
    // Every track loses at most a second of its own media, however far the others run ahead.
    if (mCheckpointed ? t->nextDecodeTime < t->checkpointTime + t->mediaTimeScale : t->sampleCount == 0)
        return;
    // Closed first, so that the tables count the samples of the last chunk.
    closeCurrentChunk();
    checkpoint();
    mCheckpointed = true;
    // The checkpoint covered the whole movie, so the other tracks restart their second as well.
    for (TrackBlock* b = &mFirstTracks; b; b = b->next)
        for (unsigned i = 0; i < b->count; ++i)
            b->tracks[i].checkpointTime = b->tracks[i].nextDecodeTime;
}

void QTMovieWriter::checkpoint()
{
    // The journal describes only media that is on disk.
    flushMediaData(true);
    mFile.sync();
    // A take changed under its writer is no more described.
    if (!takeIsIntact())
        return;
    finaliseDurations();
    // Reads back the duration that finaliseDurations has just stored, at the place the header's
    // version gives it.
    const uint8_t* d = mMvhd->data + 8;
    const uint64_t duration = longTimes() ? getBE64(d + 24) : getBE32(d + 16);
    // A journal that failed, or that left its name while the take keeps its own (removed, renamed
    // away, replaced), is made again and takes the whole header and the XMP packet anew; where
    // another entry holds its name the take goes on without one.
    if (Platform::namesDescriptor(mPath.c_str(), mFile.fd))
        mJournal.letGoIfDisplaced();
    if (!mJournal.isOpen())
        mXmpNoted = false;
    if (!mJournal.recreate())
        return;
    if (!mXmpNoted && !mJournalXmp.empty())
        mXmpNoted = mJournal.noteXmp(mJournalXmp);
    mJournal.checkpoint(*mHeader, getDataSize(), duration, mTimeScale);
}

// The packet is kept as well, so a journal that is opened or made again later receives it at its
// next checkpoint.
void QTMovieWriter::setJournalXmp(const std::string& packet)
{
    mJournalXmp = packet;
    mXmpNoted = mJournal.isOpen() && mJournal.noteXmp(packet);
}

// Brings the file to its finished form: the media is closed, padded and written, the journal gets
// the last tables, and the header follows the data. The file is then cut to its end, and a
// journaled take is marked as whole.
void QTMovieWriter::flush()
{
    closeCurrentChunk();
    padFileOffsetToAlignment(mDiskAlignment);
    flushMediaData(true);
    // The journal takes the final header first: a take cut before its file is finished mends to it.
    if (mJournal.isOpen())
        checkpoint();
    unsigned long long end = getDataSize();
    unsigned long long pos = end;
    // The header on disk must survive until the new one is in place. With data ending at 8192, a
    // header of 6000 bytes and an old one at 12288, the new one would end at 14192 and so goes
    // behind the old one.
    if (mHeaderSizeOnDisk && mHeaderPosition >= end && pos + mHeader->getHeaderSize() > mHeaderPosition)
        pos = roundUp(mHeaderPosition + mHeaderSizeOnDisk, mDiskAlignment);
    // A take changed under its writer (cut, its start rewritten, removed or renamed over) is not
    // finished as if it were whole.
    if (!takeIsIntact())
        throw std::system_error(ESTALE, std::system_category(), "the take was changed under its writer");
    writeHeader(pos);
    // The header is the last thing in the file; the cut drops the length set beyond it.
    mLength = mHeaderPosition + mHeader->getHeaderSize();
    mFile.setFileLength((long long)mLength);
    mFile.sync();
    // Whole on disk: its file start says so, and no later start reads anything at its journal's
    // name as the take's journal.
    if (!mJournalPath.empty() && mStart.size() >= kTakeIdAt + kTakeIdSize) {
        uint8_t whole[kTakeIdSize];
        MakeWholeTakeIdBlock(mTakeId, whole);
        if (!WriteWholeAt(mFile.fd, off_t(kTakeIdAt), whole, sizeof(whole)))
            throwIo(errno);
        mFile.sync();
        // Keeps the remembered start equal to the file's, or a later takeIsIntact would report a
        // change the writer made itself.
        std::memcpy(mStart.data() + kTakeIdAt, whole, sizeof(whole));
    }
}

bool QTMovieWriter::removeJournal() { return mJournal.remove(); }

void QTMovieWriter::finish()
{
    if (!mFileOpen)
        return;
    // Cleared before flush, so if flush throws, neither a second finish nor the destructor tries
    // again.
    mFileOpen = false;
    flush();
}

unsigned long long QTMovieWriter::getUnusedFilePreallocationSize() const
{
    unsigned long long end = getDataSize();
    return mHeaderPosition > end ? mHeaderPosition - end : 0;
}

// Walks the key entries, each a size, a 4-byte namespace and the name. They start at 16, behind
// the atom header, version and count. The result counts from 1, as metadata items refer to keys
// that way; -1 means not found. A size below 8 or past the end stops the walk.
int QTMovieWriter::findMetadataKeyIndex(const char* key) const
{
    if (!mKeys || !mKeyCount)
        return -1;
    size_t klen = std::strlen(key);
    const uint8_t* p = mKeys->data + 16;
    const uint8_t* end = mKeys->data + mKeys->ownSize;
    int index = 1;
    while (p + 8 <= end) {
        uint32_t size = getBE32(p);
        if (size < 8 || p + size > end)
            break;
        if (size == klen + 8 && std::memcmp(p + 8, key, klen) == 0)
            return index;
        p += size;
        ++index;
    }
    return -1;
}

// Stores a value under key. The meta atom and its parts are created on first use. A new key is
// appended to keys and its item to ilst with that key's number, while a known key has the value of
// its item replaced.
void QTMovieWriter::addMetadata(const char* key, MetadataDataType type, const void* value, size_t length)
{
    QTAtomRecord* root = mHeader->getRootAtom();
    if (!mMeta) {
        mMeta = mHeader->insertAtom(root, FCC("meta"), nullptr, 0);
        uint8_t h[24] = {};
        putBE32(h + 8, FCC("mdta"));
        mHeader->insertAtom(mMeta, FCC("hdlr"), h, sizeof(h));
        uint8_t k[8] = {};
        mKeys = mHeader->insertAtom(mMeta, FCC("keys"), k, sizeof(k));
        mIlst = mHeader->insertAtom(mMeta, FCC("ilst"), nullptr, 0);
    }
    int index = findMetadataKeyIndex(key);
    if (index < 0) {
        size_t klen = std::strlen(key);
        std::vector<uint8_t> e(klen + 8);
        putBE32(&e[0], uint32_t(klen + 8));
        putBE32(&e[4], FCC("mdta"));
        std::memcpy(&e[8], key, klen);
        mHeader->appendAtomData(mKeys, e.data(), e.size());
        ++mKeyCount;
        updateAtomField32(mKeys, mKeyCount, 4);
        std::vector<uint8_t> item(length + 24);
        // An item wraps a data atom: a 10-byte value makes an inner atom of 26 bytes and an item
        // of 34.
        putBE32(&item[0], uint32_t(length + 24));
        putBE32(&item[4], mKeyCount);
        putBE32(&item[8], uint32_t(length + 16));
        putBE32(&item[12], FCC("data"));
        putBE32(&item[16], type);
        putBE32(&item[20], 0);
        if (length)
            std::memcpy(&item[24], value, length);
        mHeader->appendAtomData(mIlst, item.data(), item.size());
    } else {
        updateMetadataValue(index, value, length);
    }
    uint64_t metaSize = mMeta->totalSize;
    if (metaSize % 4) {
        if (mMetaSkip) {
            int64_t own = int64_t(mMetaSkip->ownSize) - 8;
            // Keeps the size of meta a multiple of 4 by resizing one skip atom instead of adding
            // another. With a remainder of 2 and 3 bytes of padding, want is (3 + 2) % 4 = 1, so 2
            // bytes go and the remainder with them.
            int64_t want = (own + int64_t(4 - metaSize % 4)) % 4;
            mHeader->adjustAtomDataSize(mMetaSkip, want - own);
            std::memset(mMetaSkip->data + 8, 0, size_t(want));
        } else {
            uint8_t z[4] = {};
            mMetaSkip = mHeader->insertAtom(mMeta, FCC("skip"), z, 4 - metaSize % 4);
        }
    }
}

// Replaces the value of one item and moves the items behind it to fit. The walk goes by the sizes
// stored in the items and stops at one that is too small or leaves the atom.
void QTMovieWriter::updateMetadataValue(int keyIndex, const void* value, size_t length)
{
    uint8_t* p = mIlst ? mIlst->data + 8 : nullptr;
    uint8_t* end = mIlst ? mIlst->data + mIlst->ownSize : nullptr;
    while (p && p + 24 <= end) {
        uint32_t size = getBE32(p);
        if (size < 24 || p + size > end)
            break;
        if (getBE32(p + 4) == uint32_t(keyIndex)) {
            size_t offset = size_t(p - (mIlst->data + 8));
            size_t newSize = length + 24;
            size_t behind = size_t(end - (p + size));
            if (newSize > size) {
                // The atom must grow before the later items can move back. p is worked out again
                // from its offset, since growing may replace the buffer; behind was measured
                // against the old end.
                mHeader->adjustAtomDataSize(mIlst, int64_t(newSize - size));
                p = mIlst->data + 8 + offset;
                std::memmove(p + newSize, p + size, behind);
            } else if (newSize < size) {
                // Here the later items move first, because shrinking cuts off the atom's end,
                // where they still lie.
                std::memmove(p + newSize, p + size, behind);
                mHeader->adjustAtomDataSize(mIlst, -int64_t(size - newSize));
                p = mIlst->data + 8 + offset;
            }
            putBE32(p, uint32_t(newSize));
            putBE32(p + 8, uint32_t(length + 16));
            if (length)
                std::memcpy(p + 24, value, length);
            return;
        }
        p += size;
    }
    // Reached when a key is listed in keys but no item refers to it.
    throw std::runtime_error("The metadata keys atom contains an entry for which there is no corresponding entry in "
                             "the metadata item list atom (key index "
                             + std::to_string(keyIndex) + "was not found)");
}

} // namespace VynQTMovie
