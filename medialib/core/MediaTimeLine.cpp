/*
 * Maps media times, seek positions and frame numbers onto an ordered clip list. Methods that
 * change the list finish with updateTimeLineCache, which rebuilds the start frames and the total
 * that the lookups depend on. A time passes through seekPosFromTime to a position, seekPosToFrame
 * turns that into a frame, and getClipForFrame finds the clip. The active clip is held as an
 * index, so inserting and removing must shift it to stay on the same clip. Public methods call one
 * another with the mutex held, which is why it is recursive.
 */
#include "MediaTimeLine.h"

#include "MediaEdl.h"
#include "MediaFile.h"
#include "MediaLog.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace MediaLib {

namespace fs = boost::filesystem;

namespace {

// Fixed ASCII set: unlike std::isspace it depends on no locale and accepts negative char values,
// which the bytes of UTF-8 text can be.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Text of nothing but blanks gives an empty string: b reaches e in the first loop and the second
// then stops at once.
std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

} // namespace

std::shared_ptr<TimeLine> TimeLine::create(const ClipFormat& format) { return std::make_shared<TimeLineImp>(format); }

TimeLineImp::TimeLineImp(const ClipFormat& format) : mFormat(format) {}

// Clips with a picture are compared by playback mode; clips with sound only must have the
// timeline's exact frame duration, and clips with neither are refused. It reads only its argument
// and the constant mFormat, so callers run it before taking the lock.
bool TimeLineImp::canAdd(const ClipFormat& f) const
{
    if (f.image.type != ImageFormat::NoImage)
        return mFormat.isSamePlaybackMode(f, 0);
    if (f.audio.type == AudioFormat::NoAudio)
        return false;
    long long expected = mFormat.frameDuration;
    if (f.frameDurationScale != mFormat.frameDurationScale) {
        if (mFormat.frameDurationScale == 0)
            return false;
        // Brings the timeline's frame duration into the clip's timescale: 1001 at 30000 becomes
        // 60000 * 1001 / 30000 = 2002 for a clip at 60000. The result is truncated and must then
        // match exactly.
        expected = static_cast<long long>(double(f.frameDurationScale) * double(mFormat.frameDuration)
                                          / double(mFormat.frameDurationScale));
    }
    return f.frameDuration == expected;
}

// Clips of 100, 0 and 50 frames get the starts 0, 100, 100 and a total of 150. A negative frame
// count is taken as 0, so the starts never descend, which the binary search in getClipForFrame
// requires. The total is stored once at the end, so readers without the lock never see a partial
// sum.
void TimeLineImp::updateTimeLineCache()
{
    long long total = 0;
    mClipStarts.clear();
    mClipStarts.reserve(mClips.size());
    for (const auto& c : mClips) {
        mClipStarts.push_back(total);
        total += std::max(0LL, c->getFrameCount());
    }
    mFrameCount = total;
}

void TimeLineImp::clear()
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    mActiveClip = 0;
    mClips.clear();
    updateTimeLineCache();
}

Errors::Error TimeLineImp::appendClip(std::shared_ptr<Clip> clip)
{
    if (!clip || !canAdd(clip->getFormat()))
        return Errors::FormatMismatch;
    std::lock_guard<std::recursive_mutex> g(mMutex);
    // update() with no usable clip leaves the old index behind on an empty list; resetting it
    // makes the first clip appended the active one.
    if (mActiveClip >= mClips.size())
        mActiveClip = 0;
    mClips.push_back(std::move(clip));
    updateTimeLineCache();
    return Errors::NoError;
}

Errors::Error TimeLineImp::insertClip(std::shared_ptr<Clip> after, std::shared_ptr<Clip> clip)
{
    if (!clip || !canAdd(clip->getFormat()))
        return Errors::FormatMismatch;
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (!after) {
        mClips.insert(mClips.begin(), std::move(clip));
        // Every clip moved up by one, so the index follows. If the list was empty, index 1 is out
        // of range, the call is ignored and the new clip at 0 is active.
        setActiveClip(mActiveClip + 1);
    } else {
        auto it = std::find(mClips.begin(), mClips.end(), after);
        if (it == mClips.end())
            return Errors::GeneralFailure;
        // Position the new clip will take. With clip 2 active, inserting after clip 0 gives index
        // 1, and the active index moves to 3 to stay on its clip; an active clip before the
        // insertion point keeps its index.
        const unsigned index = unsigned(it - mClips.begin()) + 1;
        mClips.insert(mClips.begin() + index, std::move(clip));
        if (mActiveClip >= index)
            setActiveClip(mActiveClip + 1);
    }
    updateTimeLineCache();
    return Errors::NoError;
}

Errors::Error TimeLineImp::removeClip(std::shared_ptr<Clip> clip)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    // A clip listed more than once loses only its first occurrence.
    auto it = std::find(mClips.begin(), mClips.end(), clip);
    if (it == mClips.end())
        return Errors::GeneralFailure;
    const unsigned index = unsigned(it - mClips.begin());
    mClips.erase(it);
    // Removing an earlier clip keeps the same clip active; removing the active clip activates the
    // one before it, or, at the front, the clip that moves into index 0.
    if (mActiveClip >= index)
        setActiveClip(mActiveClip - 1); // from 0 this names no clip and is ignored
    updateTimeLineCache();
    return Errors::NoError;
}

Errors::Error TimeLineImp::update(std::vector<std::shared_ptr<Clip>>& list)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    // Fetched before the list is emptied, as the index alone could not find the clip again in the
    // new order.
    std::shared_ptr<Clip> active = getActiveClip();
    mClips.clear();
    for (const auto& c : list)
        if (c && canAdd(c->getFormat()))
            mClips.push_back(c);
    if (!active || !setActiveClip(active))
        activateFirstClip();
    updateTimeLineCache();
    return Errors::NoError;
}

void TimeLineImp::asyncOpenFiles()
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    for (const auto& c : mClips)
        c->openFilesAsync();
}

void TimeLineImp::getClipList(std::vector<std::shared_ptr<Clip>>& list)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    list = mClips;
}

unsigned TimeLineImp::getClipListSize()
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    return unsigned(mClips.size());
}

bool TimeLineImp::empty()
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    return mClips.empty();
}

std::shared_ptr<Clip> TimeLineImp::getActiveClip()
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    return mActiveClip < mClips.size() ? mClips[mActiveClip] : nullptr;
}

bool TimeLineImp::setActiveClip(unsigned index)
{
    if (index >= mClips.size())
        return false;
    mActiveClip = index;
    return true;
}

bool TimeLineImp::setActiveClip(std::shared_ptr<Clip> clip)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (!clip)
        return false;
    auto it = std::find(mClips.begin(), mClips.end(), clip);
    return it != mClips.end() && setActiveClip(unsigned(it - mClips.begin()));
}

bool TimeLineImp::activateNextClip(bool wrap)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (mClips.empty())
        return false;
    // Widened before adding, so the sum cannot wrap around to 0.
    if (size_t(mActiveClip) + 1 < mClips.size()) {
        mActiveClip = mActiveClip + 1;
        return true;
    }
    if (!wrap)
        return false;
    mActiveClip = 0;
    return true;
}

bool TimeLineImp::activatePrevClip(bool wrap)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (mClips.empty())
        return false;
    if (mActiveClip > 0) {
        // The clamp brings an index past the end back to the last clip: index 5 with 3 clips gives
        // min(5, 3) - 1 = 2.
        mActiveClip = std::min<unsigned>(mActiveClip, unsigned(mClips.size())) - 1;
        return true;
    }
    if (!wrap)
        return false;
    mActiveClip = unsigned(mClips.size()) - 1;
    return true;
}

bool TimeLineImp::activateFirstClip()
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (mClips.empty())
        return false;
    mActiveClip = 0;
    return true;
}

bool TimeLineImp::isThePreviousClip(std::shared_ptr<Clip> clip, bool wrap)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (mClips.empty())
        return false;
    // Signed arithmetic, so that the step back from index 0 gives -1 and not a huge unsigned
    // value.
    long long previous = (long long)mActiveClip - 1;
    if (previous < 0) {
        if (!wrap)
            return false;
        previous = (long long)mClips.size() - 1;
    }
    if (previous >= (long long)mClips.size())
        return false;
    return mClips[size_t(previous)]->isSameClip(clip);
}

bool TimeLineImp::getClipForFrame(long long frame, std::shared_ptr<Clip>& clip, long long& start)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (mClips.empty() || frame < 0 || frame >= mFrameCount)
        return false;
    // Finds the first start beyond frame; the clip before it holds the frame. The first start is 0
    // and frame is not negative, so there is always one before. With starts 0, 100, 100, frame 100
    // gives index 2, passing over the empty clip at index 1.
    const auto it = std::upper_bound(mClipStarts.begin(), mClipStarts.end(), frame);
    const size_t i = size_t(it - mClipStarts.begin()) - 1;
    clip = mClips[i];
    start = mClipStarts[i];
    return true;
}

bool TimeLineImp::getOffsetForClip(std::shared_ptr<Clip>& clip, long long& start)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    auto it = std::find(mClips.begin(), mClips.end(), clip);
    if (it == mClips.end())
        return false;
    // For a clip listed more than once this is the start of its first occurrence.
    start = mClipStarts[size_t(it - mClips.begin())];
    return true;
}

long long TimeLineImp::normalizeFrameNumber(long long frame)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    const long long n = mFrameCount;
    if (mClips.empty() || n <= 0)
        return 0;
    // The remainder takes the sign of frame, so negatives are lifted by n: with 100 frames, -1
    // becomes 99 and 250 becomes 50.
    long long r = frame % n;
    return r < 0 ? r + n : r;
}

double TimeLineImp::seekPosFromTime(const MediaTimeBase<long long>& time)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    const long long total = mFrameCount;
    if (mClips.empty() || total == 0 || time.timescale == 0 || mFormat.frameDuration == 0)
        return 0.0;
    long long frame = 0;
    if (time.timescale == mFormat.frameDurationScale) {
        // Equal timescales need one division: 3003 ticks at 1001 per frame is frame 3.
        frame = time.value / mFormat.frameDuration;
    } else if (std::fabs(float(time.timescale) / 1001.0f - mFormat.frameRateF()) < 0.01f) {
        // Here the timescale is 1001 times the frame rate within 0.01, so a frame lasts 1001
        // ticks: 30000 / 1001 matches 29.97 even when the format states that rate in another
        // timescale.
        frame = time.value / 1001;
    } else {
        // The products can exceed 64 bits, hence 128. At 25 frames per second (duration 1, scale
        // 25), 120000 ticks of 120000 give 120000 * 25 / 120000 = frame 25.
        const __int128 num = (__int128)time.value * mFormat.frameDurationScale;
        const __int128 den = (__int128)time.timescale * mFormat.frameDuration;
        frame = den == 0 ? 0 : static_cast<long long>(num / den);
    }
    const long long n = normalizeFrameNumber(frame);
    // The n + 1 makes the truncation in seekPosToFrame return the same frame: of 100 frames, frame
    // 49 gives 0.5, and 99 * 0.5 = 49.5 truncates to 49. A plain n / total would give 48.51 and
    // land on 48.
    return n == 0 ? 0.0 : double(n + 1) / double(total);
}

long long TimeLineImp::seekPosToFrame(double position)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    if (mClips.empty())
        return 0;
    // Written as a negated comparison because each comparison with NaN is false; position < 0.0
    // would let it through.
    if (!(position >= 0.0))
        position = 0.0; // NaN too
    if (position > 1.0)
        position = 1.0;
    return static_cast<long long>(double(mFrameCount - 1) * position);
}

Errors::Error TimeLineImp::readEDL(const fs::path& path, bool dropFrame, bool& dropFrameSeen)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    mClips.clear();
    mActiveClip = 0;
    dropFrameSeen = false;
    Vyn::Util::TimeCodeFormat format = Vyn::Util::tcfNone;
    const uint32_t duration = uint32_t(mFormat.frameDuration);
    // A frame duration of 0 gives no rate to divide by, so the format stays tcfNone.
    if (duration != 0)
        format = Vyn::Util::tcfFromFps(double(uint32_t(mFormat.frameDurationScale)) / double(duration), dropFrame);
    Errors::Error result = Errors::Unsupported;
    if (std::shared_ptr<EDL::EdlParser> parser = EDL::EdlParser::create()) {
        // The parser gets this timeline while the lock is held; calls back into it on this thread
        // work because the mutex is recursive.
        result = parser->readEDL(path, format, this);
        dropFrameSeen = result != Errors::Offline && result != Errors::CannotOpen && parser->isDropFrame();
    }
    // Needed even when no clip was added, since the list was emptied above and the cached starts
    // and total still describe the old one.
    updateTimeLineCache();
    return result;
}

Errors::Error TimeLineImp::writeEDL(const fs::path& path, bool dropFrame)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    std::shared_ptr<EDL::EDLWriter> writer = EDL::EDLWriter::create();
    if (!writer)
        return Errors::Unsupported;
    return writer->createEDL(mClips, path, dropFrame);
}

Errors::Error TimeLineImp::readBDL(const wchar_t* path)
{
    std::lock_guard<std::recursive_mutex> g(mMutex);
    mClips.clear();
    mActiveClip = 0;
    struct Refresh {
        TimeLineImp* t;
        // Refreshes the cache on every return below, early ones included. Declared after the lock
        // guard, it is destroyed first, so the refresh still runs under the lock.
        ~Refresh() { t->updateTimeLineCache(); }
    } refresh{this};
    if (!path || !*path)
        return Errors::Offline;
    const fs::path list = widePath(path);
    if (!File::exists(list))
        return Errors::Offline;
    boost::system::error_code ec;
    if (fs::is_directory(list, ec))
        return Errors::CannotOpen;
    FILE* f = Vyn::Util::Text::ufopen(path, L"r");
    if (!f)
        return Errors::CannotOpen;
    const fs::path folder = list.parent_path();
    std::string line;
    bool tooLong = false, hasNul = false;
    unsigned lineNumber = 0;
    auto handle = [&]() {
        // Counts blank, comment and skipped lines too, so logged numbers match the file.
        ++lineNumber;
        if (tooLong) {
            logLine("TimeLine: line %u of the clip list is longer than %zu bytes, skipped", lineNumber, kMaxListLine);
            return;
        }
        // Checked before the conversion, which takes a C string and would see the path only up to
        // the NUL.
        if (hasNul) {
            logLine("TimeLine: line %u of the clip list holds a NUL byte, skipped", lineNumber);
            return;
        }
        // Trimming also removes the '\r' of CRLF line ends and lets an indented '#' start a
        // comment.
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#')
            return;
        const std::wstring wide = Vyn::Util::Text::utf8_to_wide(text.c_str());
        if (wide.empty()) {
            logLine("TimeLine: line %u of the clip list is not UTF-8, skipped", lineNumber);
            return;
        }
        fs::path p = widePath(wide);
        if (p.is_relative())
            p = folder / p;
        std::shared_ptr<Clip> clip;
        // A path whose clip cannot be created or does not fit the timeline is left out, and
        // readBDL still returns NoError.
        if (Clip::create(p, std::make_shared<MetaDataStore>(), clip) == Errors::NoError)
            appendClip(clip);
    };
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            handle();
            line.clear();
            tooLong = hasNul = false;
            continue;
        }
        if (c == '\0')
            hasNul = true;
        if (line.size() < kMaxListLine)
            line += char(c);
        else
            tooLong = true;
    }
    // The last line may end without a newline; after a final newline all three are clear and no
    // extra line is counted.
    if (!line.empty() || tooLong || hasNul)
        handle();
    std::fclose(f);
    return Errors::NoError;
}

} // namespace MediaLib
