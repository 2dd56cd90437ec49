// Clip creation, the stream table, roles, the channel map and the combined format.
#include "MediaClip.h"

#include "MediaLog.h"
#include "MediaThreads.h"
#include "VynText.h"

#include <boost/lexical_cast.hpp>

namespace MediaLib {

namespace {

bool hasPicture(const ClipFormat& f) { return f.image.type != ImageFormat::NoImage; }
bool hasSound(const ClipFormat& f) { return f.audio.type != AudioFormat::NoAudio; }
bool isSequenceContainer(uint32_t c) { return c == ClipFormat::DPX || c == ClipFormat::CINEON || c == ClipFormat::TGA; }
// The tolerance still separates neighbouring rates: 23.976 and 24 differ by 0.024 and do not
// agree.
bool ratesAgree(float a, float b) { return a > b - 0.01f && a < b + 0.01f; }
bool interlaced(uint32_t order) { return order == 2 || order == 3; }

} // namespace

// Roles steer the whole table: 0 is a main stream, 1 the right eye, 2 dedicated sound. Unreadable
// text must not throw out of the mapping code, which calls this for each stream.
int ClipImp::roleOf(const MetaDataStore& metadata)
{
    try {
        return int(metadata.getStreamRole());
    } catch (const boost::bad_lexical_cast&) {
        logLine("Clip: stream role \"%s\" is not a number, read as 0",
                Vyn::Util::Text::wide_to_utf8(metadata.values().at(L"MediaLib:streamRole")).c_str());
        return 0;
    }
}

// Builds a clip from metadata alone. A format with a stereo mode gets a second stream from a copy
// of the metadata with role 1. On an error the caller's clip pointer keeps its value.
Errors::Error Clip::create(std::shared_ptr<MetaDataStore> metadata, std::shared_ptr<Clip>& clip)
{
    if (!metadata)
        metadata = std::make_shared<MetaDataStore>();
    auto c = std::make_shared<ClipImp>();
    int id = -1;
    Errors::Error e = c->addStream(metadata, id);
    if (e != Errors::NoError)
        return e;
    std::shared_ptr<MediaStream> first = c->getStream(id);
    if (first && first->getFormat().stereoMode != 0) {
        auto right = std::make_shared<MetaDataStore>(*metadata);
        right->setValue<std::wstring>(L"MediaLib:clipName", metadata->getClipName() + L"_right");
        right->setValue<unsigned>(L"MediaLib:streamRole", 1);
        e = c->addStream(right, id);
        if (e != Errors::NoError)
            return e;
    }
    clip = c;
    return Errors::NoError;
}

// The given file must be accepted, otherwise its error is returned. Companion files are added
// afterwards and their results are not reported, so NoError does not mean that each companion
// joined.
Errors::Error Clip::create(const boost::filesystem::path& path, std::shared_ptr<MetaDataStore> metadata,
                           std::shared_ptr<Clip>& clip)
{
    if (!metadata)
        metadata = std::make_shared<MetaDataStore>();
    auto c = std::make_shared<ClipImp>();
    int id = -1;
    Errors::Error e = c->addStream(path, metadata, id, nullptr);
    if (e != Errors::NoError)
        return e;
    c->addAdditionalStreams();
    clip = c;
    return Errors::NoError;
}

Errors::Error Clip::create(const std::wstring& path, std::shared_ptr<MetaDataStore> metadata,
                           std::shared_ptr<Clip>& clip)
{
    return create(widePath(path), std::move(metadata), clip);
}

ClipImp::ClipImp() = default;

ClipImp::~ClipImp()
{
    {
        // The inner scope waits until no other thread is inside either lock and drops both before
        // the join, so an open thread that still wants one can finish.
        std::lock_guard<std::recursive_mutex> s(mStreamLock);
        std::lock_guard<std::recursive_mutex> a(mAsyncLock);
    }
    // The open thread holds a reference to the clip: when it joins, its work is done; when the
    // last reference went on that thread, it cannot wait for itself.
    if (mOpenThread.joinable()) {
        if (mOpenThread.get_id() == std::this_thread::get_id())
            Vyn::Core::retireMediaThread(std::move(mOpenThread));
        else
            mOpenThread.join();
    }
}

// Rebuilds each stream from a copy of its metadata, without passing a file path. An empty clip
// gives GeneralFailure, and the caller's pointer stays untouched if one stream is refused.
Errors::Error ClipImp::createCopy(std::shared_ptr<Clip>& clip)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    if (mStreams.empty())
        return Errors::GeneralFailure;
    auto c = std::make_shared<ClipImp>();
    for (const auto& s : mStreams) {
        int id = -1;
        Errors::Error e = c->addStream(std::make_shared<MetaDataStore>(*s->getMetaData()), id);
        if (e != Errors::NoError)
            return e;
    }
    // The companions are copied with the rest; the copy's first open must not add them again.
    c->mAdditionalStreamsAdded = mAdditionalStreamsAdded;
    clip = c;
    return Errors::NoError;
}

Errors::Error ClipImp::addStream(const std::wstring& path, std::shared_ptr<MetaDataStore> metadata, int& id)
{
    return addStream(widePath(path), std::move(metadata), id, nullptr);
}

Errors::Error ClipImp::addStream(std::shared_ptr<MetaDataStore> metadata, int& id)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    return addStream(boost::filesystem::path(), std::move(metadata), id, nullptr);
}

// Fills the stream from metadata and file, checks it against the clip, places it by role and
// rebuilds the maps. An early return leaves the table and id unchanged. On placing, id becomes the
// stream's index in mStreams.
Errors::Error ClipImp::addStream(const boost::filesystem::path& path, std::shared_ptr<MetaDataStore> metadata, int& id,
                                 std::shared_ptr<MediaStream> stream)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    if (!stream)
        stream = std::make_shared<MediaStream>(Errors::NoError);
    if (metadata)
        stream->adoptMetaData(*metadata);
    const int role = metadata ? roleOf(*metadata) : 0;
    std::shared_ptr<MetaDataStore> store = stream->getMetaData();
    if (!path.empty()) {
        stream->setError(store->setFilePath(path));
        if (Errors::Error e = stream->Status())
            return e;
        stream->updateMetaDataFromFile(true);
        if (Errors::Error e = stream->Status())
            return e;
        // A right eye whose field order is 0 takes over the clip's. Without this checkStreamFormat
        // could refuse it: clip order 1 against 0 counts as different.
        if (role == 1 && !mStreams.empty() && store->hasFormat() && stream->getFormat().image.fieldOrder == 0) {
            ClipFormat f = stream->getFormat();
            f.image.fieldOrder = getFormat().image.fieldOrder;
            stream->setFormat(f);
        }
    } else {
        std::shared_ptr<FileParser> parser;
        FileParser::create(boost::filesystem::path(), parser);
        stream->attachFile(nullptr, parser);
        stream->copyMetaDataToClipFormat();
    }
    const bool formatted = stream->Status() == Errors::NoError && store->hasFormat();
    // Role 2 skips the check, so dedicated sound is not held to the 48000 Hz rule. A stream
    // without a format is let in too, but does not trigger the rebuild of the maps below.
    if (role != 2 && formatted && !checkStreamFormat(stream))
        return Errors::FormatMismatch;
    id = -1;
    int mainCount = 0, rightEye = -1, audio = -1;
    getStreamRoleInfo(mainCount, rightEye, audio);
    // There is one place for the right eye and one for dedicated sound: a newcomer replaces the
    // old stream and takes its id. Everything else is appended, so existing ids do not move.
    if (role == 1 && rightEye >= 0) {
        mStreams[size_t(rightEye)] = stream;
        id = rightEye;
    } else if (role == 2 && audio >= 0) {
        mStreams[size_t(audio)] = stream;
        id = audio;
    } else {
        mStreams.push_back(stream);
        id = int(mStreams.size()) - 1;
    }
    if (formatted)
        updateChannelMappings();
    return stream->Status();
}

bool ClipImp::checkStreamFormat(const std::shared_ptr<MediaStream>& stream)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    if (mStreams.empty())
        return true;
    const ClipFormat clip = getFormat();
    ClipFormat s = stream->getFormat();
    // A stream without picture joins only as 48000 Hz sound; with neither picture nor sound it is
    // refused.
    if (!hasPicture(s))
        return hasSound(s) && s.audio.sampleRate == 48000;
    if (!hasPicture(clip))
        return ratesAgree(clip.frameRateF(), s.frameRateF());
    // An image sequence without a frame duration takes the clip's rate. The change is made in the
    // local copy s and written to the stream only after the last test, so a refused stream keeps
    // its format.
    const bool adoptRate = isSequenceContainer(s.container) && s.frameDuration == 0;
    if (adoptRate) {
        s.frameDuration = clip.frameDuration;
        s.frameDurationScale = clip.frameDurationScale;
    }
    if ((clip.stereoMode == 0) != (s.stereoMode == 0))
        return false;
    if (!ratesAgree(clip.frameRateF(), s.frameRateF()))
        return false;
    // Interlaced orders 2 and 3 may be mixed, other orders have to match exactly: 2 with 3 passes,
    // 0 with 1 or 1 with 2 fails.
    const uint32_t a = clip.image.fieldOrder, b = s.image.fieldOrder;
    if (interlaced(a) != interlaced(b) || (!interlaced(a) && a != b))
        return false;
    if (clip.image.type != s.image.type)
        return false;
    // At width 720 the heights 486 and 480 count as the same picture size; other pairs go through
    // the comparison below.
    const bool ntsc = clip.image.width == 720 && s.image.width == 720
                      && ((clip.image.height == 486 && s.image.height == 480)
                          || (clip.image.height == 480 && s.image.height == 486));
    if (!ntsc) {
        // Flag bit 0 halves the width and bit 2 the height before comparing, so 3840 with bit 0
        // set matches a plain 1920.
        const auto w = [](const ImageFormat& f) { return f.width >> (f.flags & 0x1); };
        const auto h = [](const ImageFormat& f) { return f.height >> ((f.flags >> 2) & 0x1); };
        if (w(clip.image) != w(s.image) || h(clip.image) != h(s.image))
            return false;
    }
    if (adoptRate)
        stream->setFormat(s);
    return true;
}

void ClipImp::updateChannelMappings()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    for (ChannelMapping& m : mChannelMap)
        m = ChannelMapping();
    // Ids are indexes into mStreams, so dropping an empty slot moves the ids behind it down by
    // one; the maps have to be refilled after this step, not before.
    std::vector<std::shared_ptr<MediaStream>> kept;
    for (auto& s : mStreams)
        if (s)
            kept.push_back(s);
    mStreams.swap(kept);
    int mainCount = 0, rightEye = -1, audio = -1;
    getStreamRoleInfo(mainCount, rightEye, audio);
    const bool dedicatedAudio = audio >= 0;
    const int n = int(mStreams.size());
    std::vector<int> roles(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        roles[size_t(i)] = roleOf(*mStreams[size_t(i)]->getMetaData());
    for (int i = 0; i < n; ++i) {
        if (!hasPicture(mStreams[size_t(i)]->getFormat()))
            continue;
        if (roles[size_t(i)] == 1 && mVideoMap[1].streamId < 0)
            mVideoMap[1].streamId = i;
        else if (roles[size_t(i)] == 0 && mVideoMap[0].streamId < 0)
            mVideoMap[0].streamId = i;
    }
    for (int i = 0; i < n; ++i) {
        if (!hasSound(mStreams[size_t(i)]->getFormat()))
            continue;
        const int v0 = mVideoMap[0].streamId;
        // Role 2 sound is always mapped and shuts out the sound of main streams. Without it a role
        // 0 stream is mapped if it holds the main picture itself, or if the main picture is
        // missing or silent. Sound of a role 1 stream is not mapped.
        const bool mapped = roles[size_t(i)] == 2
                            || (roles[size_t(i)] == 0 && !dedicatedAudio
                                && (v0 < 0 || v0 == i || !hasSound(mStreams[size_t(v0)]->getFormat())));
        if (!mapped)
            continue;
        const unsigned short mask = mStreams[size_t(i)]->audioMapping();
        // h numbers the stream's channels in order of the set bits: mask 0x000A maps entry 1 to
        // channel 0 and entry 3 to channel 1.
        int h = 0;
        for (unsigned k = 0; k < kAudioEntries; ++k)
            if (mask & (1u << k))
                mAudioMap[k] = ChannelMapping{i, h++};
    }
    // With no main picture the slot names the first role 0 stream, or 0 if there is none. A filled
    // slot thus does not prove that the stream has a picture, which is why getFormat tests for
    // one.
    if (mVideoMap[0].streamId < 0) {
        int first = 0;
        for (int i = 0; i < n; ++i)
            if (roles[size_t(i)] == 0) {
                first = i;
                break;
            }
        mVideoMap[0].streamId = first;
    }
    updateStreamParenting();
}

// The other streams get the main stream's resource id as parent, the main stream itself an empty
// one. This has to run after the maps are filled, since they decide which stream is main.
void ClipImp::updateStreamParenting()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    const int main = getMainStreamId();
    if (main < 0 || !isValidStreamId(main))
        return;
    const std::wstring parent = mStreams[size_t(main)]->getMetaData()->getResourceId();
    for (size_t i = 0; i < mStreams.size(); ++i)
        mStreams[i]->getMetaData()->setValue<std::wstring>(L"MediaLib:parentResourceId",
                                                           int(i) == main ? std::wstring() : parent);
}

// Adds the files the main stream reports, once per clip: the flag is set before the work, so a
// second call returns 0. The result counts the files found, including those addStream refused.
unsigned ClipImp::addAdditionalStreams()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    if (mAdditionalStreamsAdded)
        return 0;
    mAdditionalStreamsAdded = true;
    std::shared_ptr<MediaStream> main = getMainStream();
    if (!main)
        return 0;
    std::vector<boost::filesystem::path> files;
    main->findAdditionalFiles(files);
    const std::shared_ptr<MetaDataStore> mainStore = main->getMetaData();
    MetaDataStore base;
    base.setValue<bool>(L"MediaLib:isDropFrame", main->isDropFrame());
    base.setValue<unsigned long long>(L"MediaLib:videoFrameDuration",
                                      mainStore->getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0));
    base.setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale",
                                      mainStore->getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1));
    base.setValue<unsigned>(L"MediaLib:streamRole", 0);
    const std::wstring mainId = mainStore->getResourceId();
    for (const auto& file : files) {
        auto m = std::make_shared<MetaDataStore>(base);
        m->setValue<std::wstring>(L"MediaLib:resourceId", std::to_wstring(mStreams.size()) + L"CI" + mainId);
        int id = -1;
        addStream(file, m, id, nullptr);
    }
    return unsigned(files.size());
}

int ClipImp::getMainStreamId()
{
    if (mVideoMap[0].streamId >= 0)
        return mVideoMap[0].streamId;
    if (mAudioMap[0].streamId >= 0)
        return mAudioMap[0].streamId;
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    return mStreams.empty() ? -1 : 0;
}

int ClipImp::getMappedVideoStreamId(unsigned index, int* channel)
{
    if (index >= kVideoEntries)
        return -1;
    if (channel)
        *channel = mVideoMap[index].channel;
    return mVideoMap[index].streamId;
}

int ClipImp::getMappedAudioStreamId(unsigned index, int* channel)
{
    if (index >= kAudioEntries)
        return -1;
    if (channel)
        *channel = mAudioMap[index].channel;
    return mAudioMap[index].streamId;
}

unsigned ClipImp::getStreamCount(unsigned kind)
{
    if (kind == 3)
        return unsigned(mStreams.size());
    if (kind != 1 && kind != 2)
        return 0;
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    unsigned n = 0;
    for (const auto& s : mStreams)
        if (kind == 1 ? hasPicture(s->getFormat()) : hasSound(s->getFormat()))
            ++n;
    return n;
}

bool ClipImp::isValidStreamId(int id) { return id >= 0 && size_t(id) < mStreams.size(); }

std::shared_ptr<MediaStream> ClipImp::getStream(int id)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    return isValidStreamId(id) ? mStreams[size_t(id)] : nullptr;
}

std::shared_ptr<MediaStream> ClipImp::getMainStream()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    const int id = getMainStreamId();
    return id >= 0 ? getStream(id) : nullptr;
}

void ClipImp::getStreamRoleInfo(int& mainCount, int& rightEyeId, int& audioId)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    mainCount = 0;
    rightEyeId = -1;
    audioId = -1;
    for (size_t i = 0; i < mStreams.size(); ++i) {
        if (!mStreams[i])
            continue;
        // With several streams of role 1 or 2 the last one wins, and other role numbers are
        // ignored.
        switch (roleOf(*mStreams[i]->getMetaData())) {
        case 0: ++mainCount; break;
        case 1: rightEyeId = int(i); break;
        case 2: audioId = int(i); break;
        default: break;
        }
    }
}

bool ClipImp::getNextStreamId(int current, int& next)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    // Walks the mapped streams, the main one first, then the rest by rising id. With main 1, right
    // eye 0 and sound 2, calls with -1, 1, 0 and 2 give 1, 0, 2 and then false.
    const int main = getMainStreamId();
    if (current == -1) {
        next = main;
        return true;
    }
    next = -1;
    if (current == main)
        current = -1;
    auto consider = [&](int c) {
        if (c > current && c != main && (next == -1 || c < next))
            next = c;
    };
    consider(mVideoMap[1].streamId);
    for (unsigned k = 0; k < kAudioEntries; ++k)
        consider(mAudioMap[k].streamId);
    return next != -1;
}

void ClipImp::swapStreams()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    const int left = mVideoMap[0].streamId, right = mVideoMap[1].streamId;
    if (left < 0 || right < 0 || !isValidStreamId(left) || !isValidStreamId(right))
        return;
    // Only the stored roles change; the streams keep their table positions and the rebuild fills
    // the slots from the new roles. A left stream without picture becomes dedicated sound instead
    // of the right eye.
    const auto& l = mStreams[size_t(left)];
    l->getMetaData()->setValue<unsigned>(L"MediaLib:streamRole", hasPicture(l->getFormat()) ? 1 : 2);
    mStreams[size_t(right)]->getMetaData()->setValue<unsigned>(L"MediaLib:streamRole", 0);
    updateChannelMappings();
}

bool ClipImp::isStreamMapped(int id, unsigned which)
{
    if ((which & 1) && (mVideoMap[0].streamId == id || mVideoMap[1].streamId == id))
        return true;
    if (which & 2)
        for (unsigned k = 0; k < kAudioEntries; ++k)
            if (mAudioMap[k].streamId == id)
                return true;
    return false;
}

ClipFormat ClipImp::getFormat()
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    ClipFormat r;
    const int v0 = mVideoMap[0].streamId, v1 = mVideoMap[1].streamId;
    const bool left = isValidStreamId(v0), right = isValidStreamId(v1);
    if (left)
        r = mStreams[size_t(v0)]->getFormat();
    // When the left stream has no picture, the picture fields come from the right eye while the
    // sound fields stay. If that leaves neither picture nor sound, the main stream's whole format
    // is used.
    if (!hasPicture(r)) {
        if (right) {
            const ClipFormat& f = mStreams[size_t(v1)]->getFormat();
            r.container = f.container;
            r.frameDuration = f.frameDuration;
            r.frameDurationScale = f.frameDurationScale;
            r.videoFlags = f.videoFlags;
            r.stereoMode = f.stereoMode;
            r.image = f.image;
        }
        if (!hasPicture(r) && !hasSound(r)) {
            if (std::shared_ptr<MediaStream> main = getMainStream())
                r = main->getFormat();
        }
    }
    // A valid right slot makes the clip stereo whatever the left stream says, and
    // checkStreamFormat compares later streams against that.
    if (right)
        r.stereoMode = 1;
    int lowest = -1;
    unsigned mapped = 0;
    for (unsigned k = 0; k < kAudioEntries; ++k) {
        if (mAudioMap[k].streamId < 0)
            continue;
        if (lowest < 0)
            lowest = mAudioMap[k].streamId;
        ++mapped;
    }
    if (!hasSound(r) && isValidStreamId(lowest)) {
        const AudioFormat& a = mStreams[size_t(lowest)]->getFormat().audio;
        r.audio.type = a.type;
        r.audio.sampleRate = a.sampleRate;
        r.audio.bigEndian = a.bigEndian;
        r.audio.encodingParameters = a.encodingParameters;
    }
    // The channel count is the number of mapped entries: a silent picture with six mapped channels
    // from a sound stream reports 6.
    if (mapped)
        r.audio.channels = mapped;
    return r;
}

ClipFormat ClipImp::getStreamFormat(int id)
{
    std::lock_guard<std::recursive_mutex> g(mStreamLock);
    // An invalid id is answered with the main stream's format, and an empty clip with a default
    // ClipFormat.
    if (!isValidStreamId(id))
        id = getMainStreamId();
    return isValidStreamId(id) ? mStreams[size_t(id)]->getFormat() : ClipFormat();
}

} // namespace MediaLib
