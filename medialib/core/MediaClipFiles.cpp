// Clip files (open, background open, close, delete, move), offsets and timing.
#include "MediaClip.h"

#include "MediaLog.h"
#include "MediaThreads.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <cwctype>

namespace MediaLib {

namespace fs = boost::filesystem;

namespace {

bool hasPicture(const ClipFormat& f) { return f.image.type != ImageFormat::NoImage; }
bool hasSound(const ClipFormat& f) { return f.audio.type != AudioFormat::NoAudio; }

// A clip name that is one ordinary path component.
bool safeName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    // An embedded null counts as a separator here: a path handed to the system as a C string would
    // end at it and name something else.
    for (wchar_t c : name)
        if (c == L'/' || c == L'\\' || c == L'\0')
            return false;
    return true;
}

// prefix, at least `digits` decimal digits (one when 0), "." and the extension in any case.
bool inSequence(const std::string& file, const std::string& prefix, unsigned digits, const std::string& extension)
{
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot <= prefix.size()
        || !boost::algorithm::iequals(file.substr(dot + 1), extension))
        return false;
    for (size_t i = prefix.size(); i < dot; ++i)
        if (file[i] < '0' || file[i] > '9')
            return false;
    // With prefix "A_", 4 digits and extension "dpx", "A_0012.dpx" has its dot at 6 and 6 - 2 = 4
    // digits, so it belongs; "A_012.dpx" has 3 and does not. Longer numbers such as "A_00123.dpx"
    // pass, so a sequence may outgrow its padding.
    return dot - prefix.size() >= std::max(1u, digits);
}

bool isPlainFile(const fs::path& p)
{
    boost::system::error_code ec;
    // symlink_status does not follow links, so a symbolic link to a file is no plain file and is
    // left alone.
    return fs::symlink_status(p, ec).type() == fs::regular_file;
}

// Removes the media of one stream; false when a removal failed (the deletion then ends).
bool removeStreamMedia(const MetaDataStore& m)
{
    const std::wstring name = m.getClipName();
    const fs::path folder = widePath(m.getClipPath());
    if (folder.empty() || !safeName(name)) {
        logLine("Clip: media of clip name \"%s\" not deleted: not a name inside the clip folder",
                Vyn::Util::Text::wide_to_utf8(name).c_str());
        // A refusal answers true like a finished removal: this stream's media stay and deleteFiles
        // goes on to the next stream.
        return true;
    }
    const fs::path media = m.getFilePath();
    // This tests the very path that is removed below, not the name checked above. It compares the
    // paths as spelled and does not ask the disk.
    if (media.parent_path() != folder) {
        logLine("Clip: %s is outside the clip folder, not deleted", media.string().c_str());
        return true;
    }
    boost::system::error_code ec;
    // A take its writer made is known by what it noted of its file: another file put under the
    // name (the take moved before its first frame) is left.
    const bool made = m.hasKey(MetaDataStore::kMadeMedia);
    if (!m.isImageSequence()) {
        if (fs::symlink_status(media, ec).type() == fs::file_not_found)
            return true;
        if (!isPlainFile(media)) {
            logLine("Clip: %s is not a file, not deleted", media.string().c_str());
            return true;
        }
        if (made && !m.namesMadeFile(MetaDataStore::kMadeMedia, media)) {
            logLine("Clip: %s is not the file its writer made, not deleted", media.string().c_str());
            return true;
        }
        // remove also answers false when the file vanished after the check above, so that case
        // ends the deletion like an error.
        return fs::remove(media, ec) && !ec;
    }
    const fs::file_type type = fs::symlink_status(media, ec).type();
    if (type == fs::file_not_found)
        return true;
    if (type != fs::directory_file) {
        logLine("Clip: %s is not a sequence folder, not deleted", media.string().c_str());
        return true;
    }
    if (made && !m.namesMadeFile(MetaDataStore::kMadeMedia, media)) {
        logLine("Clip: %s is not the folder its writer made, not deleted", media.string().c_str());
        return true;
    }
    const std::string prefix = Vyn::Util::Text::wide_to_utf8(m.getSequencePrefix());
    const std::string extension = Vyn::Util::Text::wide_to_utf8(m.getExtension());
    // For a folder "take1" the sound is "take1.wav" and the take id ".take1.take"; both lie inside
    // the folder.
    const std::string sound = media.filename().string() + ".wav";
    // The take id its writer leaves where the take's journal stays.
    const std::string takeId = "." + media.filename().string() + ".take";
    // The names are collected first and removed after the listing has ended, so the folder does
    // not change under the iterator and a listing that fails midway removes nothing.
    std::vector<fs::path> own;
    for (fs::directory_iterator it(media, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        const std::string file = p.filename().string();
        // The sound only as its writer made it.
        if (isPlainFile(p)
            && ((file == sound && (!made || m.namesMadeFile(MetaDataStore::kMadeSound, p))) || file == takeId
                || inSequence(file, prefix, m.getSequenceDigits(), extension)))
            own.push_back(p);
    }
    if (ec)
        return false;
    for (const auto& p : own)
        if (!fs::remove(p, ec) || ec)
            return false;
    // A folder that still holds other files is kept, and that counts as success; a failed test or
    // removal of the folder does not.
    if (fs::is_empty(media, ec) && !ec)
        fs::remove(media, ec);
    return !ec;
}

} // namespace

void ClipImp::openFilesImp()
{
    // Held for the whole open: calls that need streamLock wait until the files are open.
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    try {
        // On the first pass the main stream is opened ahead of the search for its companion files.
        // The loop below then calls openFile on each stream, the main one included.
        if (!mAdditionalStreamsAdded) {
            if (std::shared_ptr<MediaStream> main = getMainStream())
                main->openFile();
            addAdditionalStreams();
        }
        for (size_t i = 0; i < mStreams.size(); ++i)
            mStreams[i]->openFile();
        // Mapped last, when each stream has been through openFile and the companion streams are in
        // the list. An exception above skips it and leaves the earlier mapping.
        updateChannelMappings();
    } catch (const std::exception& e) {
        // The exception ends here so that openFiles and the background thread still reach
        // openEnded; otherwise mOpensRunning would never return to 0 and waiters would hang.
        logLine("Clip: opening the media files ended: %s", e.what());
    }
}

void ClipImp::openEnded()
{
    // Cleared before the count drops, so a waiter released by this open does not find its mark
    // still set. The count changes under mOpenDoneLock, or a waiter between its test and its sleep
    // could miss the notification.
    mAsyncOpenInProgress = false;
    std::lock_guard<std::mutex> d(mOpenDoneLock);
    --mOpensRunning;
    mOpenDone.notify_all();
}

void ClipImp::openFiles()
{
    bool running = false;
    {
        // Test and mark form one step under asyncLock, so of two callers one opens and the other
        // waits.
        std::lock_guard<std::recursive_mutex> a(mAsyncLock);
        running = mAsyncOpenInProgress;
        if (!running) {
            // Marked before streamLock is taken: a background open asked for meanwhile sees it.
            mAsyncOpenInProgress = true;
            std::lock_guard<std::mutex> d(mOpenDoneLock);
            ++mOpensRunning;
        }
    }
    // The wait happens after asyncLock is released; isOpened and closeFiles need that lock and
    // would otherwise stall for the whole open.
    if (running) {
        openFilesAsyncWait();
        return;
    }
    openFilesImp();
    openEnded();
}

void ClipImp::openFilesAsync()
{
    {
        // This first look takes asyncLock alone: a running open holds streamLock throughout, and a
        // second request should return at once instead of waiting for it.
        std::lock_guard<std::recursive_mutex> a(mAsyncLock);
        if (mAsyncOpenInProgress)
            return;
    }
    std::lock_guard<std::recursive_mutex> s(mStreamLock);
    std::lock_guard<std::recursive_mutex> a(mAsyncLock);
    // Asked again because another thread may have started or finished an open between the two
    // blocks. A clip without streams counts as opened, so no thread starts for it.
    if (mAsyncOpenInProgress || streamsOpened())
        return;
    // Empty when no shared pointer owns the clip; a thread could then outlive it, hence the open
    // on the caller's thread.
    std::shared_ptr<ClipImp> self = weak_from_this().lock();
    if (!self) {
        logLine("Clip: a clip not held through a shared pointer opens in the foreground");
        openFilesImp();
        return;
    }
    // Marked and counted before the thread exists, so a wait that begins right after this call
    // already sees the open.
    mAsyncOpenInProgress = true;
    {
        std::lock_guard<std::mutex> d(mOpenDoneLock);
        ++mOpensRunning;
    }
    // An earlier open has ended its work; its thread may still be finishing.
    Vyn::Core::retireMediaThread(std::move(mOpenThread));
    // The new thread blocks in openFilesImp until this function lets go of streamLock, so
    // mOpenThread is assigned before the open begins. The captured reference goes last, after
    // openEnded has used the members; if it was the last one, the clip ends on this thread.
    mOpenThread = Vyn::Core::startMediaThread("Clip Open", [self]() mutable {
        self->openFilesImp();
        self->openEnded();
        self.reset();
    });
}

void ClipImp::openFilesAsyncWait()
{
    // The open thread is not joined here: it may need streamLock, which a caller of closeFiles
    // holds while it waits for asyncLock. The destructor joins it.
    {
        std::unique_lock<std::mutex> d(mOpenDoneLock);
        // Waits on the count and not on mAsyncOpenInProgress, which closeFiles clears even while
        // an open is pending. The caller must not hold streamLock, since an open on another thread
        // needs it to finish. With no open running this returns at once.
        mOpenDone.wait(d, [this] { return mOpensRunning == 0; });
    }
    std::lock_guard<std::recursive_mutex> a(mAsyncLock);
    mAsyncOpenInProgress = false;
}

bool ClipImp::isAsyncOpenInProgress() { return mAsyncOpenInProgress; }

bool ClipImp::streamsOpened()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    for (const auto& s : mStreams)
        if (!s->isOpenedAndParsed())
            return false;
    return true;
}

bool ClipImp::isOpened()
{
    {
        // asyncLock is released before streamsOpened takes streamLock; holding both here would
        // reverse the lock order and could deadlock with closeFiles.
        std::lock_guard<std::recursive_mutex> a(mAsyncLock);
        if (mAsyncOpenInProgress)
            return false;
    }
    return streamsOpened();
}

void ClipImp::closeFiles(bool dropParsers)
{
    // Taking streamLock first makes the close wait for an openFilesImp already at work.
    std::lock_guard<std::recursive_mutex> s(mStreamLock);
    {
        std::lock_guard<std::recursive_mutex> a(mAsyncLock);
        // Only the mark is cleared. mOpensRunning stays, because the open counts itself down in
        // openEnded.
        mAsyncOpenInProgress = false;
    }
    for (const auto& stream : mStreams)
        stream->closeFile(dropParsers);
}

void ClipImp::deleteFiles()
{
    // Closed first, since Windows as a rule refuses to remove a file that is still open.
    closeFiles(true);
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    for (const auto& s : mStreams) {
        // Stays false when an exception is caught, so that ends the deletion like a failed
        // removal.
        bool removed = false;
        try {
            removed = removeStreamMedia(*s->getMetaData());
        } catch (const std::exception& e) {
            logLine("Clip: deleting the media ended: %s", e.what());
        }
        // If the second of three streams fails, the first one's media are already gone and the
        // third one's stay.
        if (!removed)
            return;
    }
}

void ClipImp::changePath(const std::wstring& folder)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    for (const auto& s : mStreams)
        s->changePath(folder);
}

bool ClipImp::isOnline(int selector)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    // For a clip without streams AnyStream and MainStream answer false, but EveryStream answers
    // true.
    switch (selector) {
    case AnyStream:
        for (const auto& s : mStreams)
            if (s->isOnline())
                return true;
        return false;
    case EveryStream:
        for (const auto& s : mStreams)
            if (!s->isOnline())
                return false;
        return true;
    case MainStream: {
        std::shared_ptr<MediaStream> main = getMainStream();
        return main && main->isOnline();
    }
    default:
        return false;
    }
}

bool ClipImp::isSameClip(const std::shared_ptr<Clip>& other)
{
    std::shared_ptr<MediaStream> main = getMainStream();
    return main && other && main->isSame(other);
}

bool ClipImp::referencesSameFiles(const std::shared_ptr<Clip>& other)
{
    std::shared_ptr<MediaStream> mine = getMainStream();
    std::shared_ptr<MediaStream> theirs = other ? other->getMainStream() : nullptr;
    // Only the main streams' paths count: two clips that differ just in their right eye or sound
    // file still match.
    return mine && theirs && mine->getMetaData()->getFilePath() == theirs->getMetaData()->getFilePath();
}

void ClipImp::getVideoOffsets(long long frame, ClipOffsetMap& map, bool wholeGroup)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    map.clear();
    for (size_t i = 0; i < mStreams.size(); ++i) {
        const int id = int(i);
        const auto& s = mStreams[i];
        // Streams outside the video map get no entry at all, while a mapped offline stream gets
        // one with its error. A stream that feeds both eyes is visited once and has one entry.
        if ((id != mVideoMap[0].streamId && id != mVideoMap[1].streamId) || !hasPicture(s->getFormat()))
            continue;
        ClipOffset& entry = map[id];
        if (!s->isOnline()) {
            entry.error = Errors::Offline;
            continue;
        }
        const ClipFormat& f = s->getFormat();
        // The frame number becomes a time at each stream's own rate: frame 100 at 1001/30000 gives
        // 100100/30000, about 3.34 seconds.
        s->getVideoOffset(MediaTimeBase<long long>(frame * f.frameDuration, f.frameDurationScale), entry, wholeGroup);
    }
}

void ClipImp::getAudioOffsets(MediaTimeBase<long long> time, ClipOffsetMap& map)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    map.clear();
    for (size_t i = 0; i < mStreams.size(); ++i) {
        const auto& s = mStreams[i];
        // The 2 selects the audio map. The position is already a time, so it goes to each stream
        // unconverted.
        if (!isStreamMapped(int(i), 2) || !hasSound(s->getFormat()))
            continue;
        ClipOffset& entry = map[int(i)];
        if (!s->isOnline())
            entry.error = Errors::Offline;
        else
            s->getAudioOffset(time, entry);
    }
}

std::shared_ptr<MediaStream> ClipImp::timingStream()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    // Length and frame count follow the left eye's stream, then the right eye's, and the main
    // stream only when neither is mapped. Timecodes and the drop-frame flag are read from the main
    // stream instead.
    if (isValidStreamId(mVideoMap[0].streamId))
        return mStreams[size_t(mVideoMap[0].streamId)];
    if (isValidStreamId(mVideoMap[1].streamId))
        return mStreams[size_t(mVideoMap[1].streamId)];
    return getMainStream();
}

MediaTimeBase<long long> ClipImp::getLength()
{
    std::shared_ptr<MediaStream> s = timingStream();
    return s ? s->getMetaData()->getClipLength() : MediaTimeBase<long long>(0, kDefaultTimescale);
}

long long ClipImp::getFrameCount()
{
    std::shared_ptr<MediaStream> s = timingStream();
    return s ? s->getMetaData()->getFrameCount() : 0;
}

void ClipImp::setIsDropFrame(bool drop)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    // Set on every stream although getIsDropFrame reads the main one, so the answer holds when
    // another stream becomes main. setInTimeCodeWithTc does the same.
    for (const auto& s : mStreams)
        s->setDropFrame(drop);
}

bool ClipImp::getIsDropFrame()
{
    std::shared_ptr<MediaStream> main = getMainStream();
    return main && main->isDropFrame();
}

Vyn::Util::CTimeCode ClipImp::getInTimeCodeAsTc()
{
    std::shared_ptr<MediaStream> main = getMainStream();
    return main ? main->getMetaData()->getInTimeCodeAsTc() : Vyn::Util::CTimeCode();
}

void ClipImp::setInTimeCodeWithTc(const Vyn::Util::CTimeCode& tc)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    for (const auto& s : mStreams)
        s->getMetaData()->setInTimeCodeWithTc(tc);
}

Vyn::Util::CTimeCode ClipImp::getDurationTimeCodeAsTc()
{
    const long long frames = getFrameCount();
    std::shared_ptr<MediaStream> main = getMainStream();
    Vyn::Util::TimeCodeFormat format = Vyn::Util::tcfNone;
    if (main) {
        const std::shared_ptr<MetaDataStore> m = main->getMetaData();
        format = MetaDataStore::tcfStrToTcf(m->getTimeCodeFormat());
        // Without a named format the rate decides: 30000 over 1001 gives about 29.97, and the
        // drop-frame flag picks the variant. A missing duration reads as 0, which skips the
        // division and leaves tcfNone.
        if (format == Vyn::Util::tcfNone) {
            const unsigned long long duration = m->getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
            const unsigned long long scale = m->getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
            if (duration != 0)
                format = Vyn::Util::tcfFromFps(double(scale) / double(duration), main->isDropFrame());
        }
    }
    return Vyn::Util::CTimeCode::FromFrame(format, frames, Vyn::Util::tcfNone);
}

Vyn::Util::CTimeCode ClipImp::getOutTimeCodeAsTc()
{
    // Derived on each call, so a changed in point moves the out point with it.
    return getInTimeCodeAsTc().CalculateOutTimeCode(getDurationTimeCodeAsTc(), false, true);
}

unsigned ClipImp::getPlaybackThreshold(bool readAhead)
{
    const ClipFormat f = getFormat();
    if (!hasPicture(f))
        return readAhead ? 30 : 15;
    // A format without frame duration has no rate to derive from: the cap stands in.
    long long d = f.frameDuration != 0 ? (f.frameDurationScale + f.frameDuration) / f.frameDuration : 30;
    const long long frames = getFrameCount();
    int current = -1, next = -1;
    while (getNextStreamId(current, next) && next >= 0) {
        std::shared_ptr<MediaStream> s = getStream(next);
        const uint32_t type = s ? uint32_t(s->getFormat().image.type) : 0u;
        // For these codecs the threshold rises to the sample count reported for time 0. The cap
        // below limits the gain: at 24 fps d is 25, and a count of 48 ends as 30.
        if (type == ImageFormat::H264 || type == ImageFormat::HEVC) {
            ClipOffset o;
            s->getVideoOffset(MediaTimeBase<long long>(0, 1), o, false);
            if (static_cast<unsigned long long>(o.sampleCount) > static_cast<unsigned long long>(d))
                d = o.sampleCount;
        }
        current = next;
    }
    // At 25 fps d is (25 + 1) / 1 = 26, one more than a second's frames. A long clip then answers
    // 26 with read-ahead and (26 + 1) / 2 = 13 without.
    const long long g = d > 30 ? 30 : d;
    // A clip shorter than the threshold answers its whole length either way, 10 for 10 frames; a
    // player waiting for more would never start.
    if (frames < g)
        return unsigned(frames < 0 ? 0 : frames);
    return unsigned(readAhead ? g : (g + 1) / 2);
}

} // namespace MediaLib
