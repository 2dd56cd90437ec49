#include "Encoder.h"

#include "MediaMessages.h"
#include "Transcoding.h"

#include <algorithm>
#include <utility>

namespace MediaLib {

using namespace Messaging;

namespace {

bool isEndMarker(MediaPacket& p) { return p.dataStore().empty() && p.metaData.endOfClip; }

// Without adding a stream to a packet that has none.
bool firstStreamFailed(MediaPacket& p)
{
    return !p.dataStore().empty() && p.dataStore().begin()->second.isFailed();
}

ClipFormat firstFormat(MediaPacket& p)
{
    return p.dataStore().empty() ? ClipFormat() : p.dataStore().begin()->second.format;
}

} // namespace

Encoder::Encoder() : MediaNode(3) {}

Encoder::~Encoder() = default;

Encoder::Kind Encoder::kindOf(uint32_t flags)
{
    if (flags & MediaData::video)
        return VideoKind;
    if (flags & MediaData::audio)
        return AudioKind;
    return OtherKind;
}

bool Encoder::videoCurrent(const ClipFormat& s) const
{
    const ImageFormat& a = s.image;
    const ImageFormat& b = mSourceFormat.image;
    if (!mVideoBuilt || a.type != b.type || (a.flags & 0xF) != (b.flags & 0xF) || a.width != b.width)
        return false;
    int64_t d = int64_t(a.height) - int64_t(b.height);
    return d == 0 || d == a.heightAllowance || d == -int64_t(a.heightAllowance);
}

bool Encoder::audioCurrent(const ClipFormat& s) const
{
    const AudioFormat& a = s.audio;
    const AudioFormat& b = mSourceFormat.audio;
    return mAudioBuilt && a.type == b.type && a.channels == b.channels && a.sampleRate == b.sampleRate
           && a.bigEndian == b.bigEndian;
}

Errors::Error Encoder::buildChain(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source, ChainPtr& chain)
{
    MediaNodePtr first, last;
    Errors::Error e = Transcoding::createEncoder(writer, source, Transcoding::writerFormat(writer), first, last);
    if (e != Errors::NoError)
        return e;
    if (first || last)
        chain = std::make_shared<Chain>(Chain{std::move(first), std::move(last)});
    return Errors::NoError;
}

void Encoder::initEncoder(const ClipFormat&, const std::shared_ptr<FileWriter>&, uint16_t audioChannelMask)
{
    std::vector<ChainPtr> released;
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> g(mLock);
        mAudioChannelMask = audioChannelMask;
        released.push_back(std::move(mVideoChain));
        released.push_back(std::move(mAudioChain));
        released.insert(released.end(), mRetired.begin(), mRetired.end());
        mRetired.clear();
        mSourceFormat.image = ImageFormat();
        mSourceFormat.audio = AudioFormat();
        mVideoBuilt = false;
        mAudioBuilt = false;
        mEndOfStreamCount = 0;
        mBuildFailed = false;
        ++mEpoch;
        for (Queue& q : mQueues) {
            auto keep = std::stable_partition(q.entries.begin(), q.entries.end(),
                                              [](const Entry& e) { return !e.chain; });
            std::move(keep, q.entries.end(), std::back_inserter(dropped));
            q.entries.erase(keep, q.entries.end());
        }
    }
    // Chains (and what only they held) go here, outside the lock.
}

void Encoder::encode(PacketPtr packet, const std::shared_ptr<FileWriter>& writer)
{
    if (!packet)
        return;
    const ClipFormat s = firstFormat(*packet);
    const bool video = packet->flags & MediaData::video;
    const bool audio = packet->flags & MediaData::audio;
    bool needVideo, needAudio;
    uint16_t mask;
    std::vector<ChainPtr> released;
    {
        std::lock_guard<std::mutex> g(mLock);
        released.swap(mRetired);
        needVideo = video && !videoCurrent(s);
        needAudio = audio && !audioCurrent(s);
        mask = mAudioChannelMask;
    }
    released.clear();

    // Chains are built and linked without the lock: linking merges hubs, which waits for threads.
    MediaNodePtr self = lockSelf();
    ChainPtr videoChain, audioChain;
    Errors::Error videoError = Errors::NoError, audioError = Errors::NoError;
    if (needVideo) {
        videoError = buildChain(writer, s, videoChain);
        if (videoError == Errors::NoError && videoChain && videoChain->last && self)
            videoChain->last->setOutputNode(self);
    }
    if (needAudio && videoError == Errors::NoError) {
        audioError = buildChain(writer, s, audioChain);
        if (audioError == Errors::NoError && audioChain) {
            if (audioChain->first)
                postMessageTo(audioChain->first, SetAudioChannelMaskMessage::create(mask));
            if (audioChain->last && self)
                audioChain->last->setOutputNode(self);
        }
    }
    const bool dropped = videoError != Errors::NoError || audioError != Errors::NoError;

    PacketPtr copy;
    MediaNodePtr target;
    {
        std::lock_guard<std::mutex> g(mLock);
        if (needVideo && videoError == Errors::NoError) {
            released.push_back(std::move(mVideoChain));
            mVideoChain = videoChain;
            mSourceFormat.image = s.image;
            mVideoBuilt = true;
        }
        if (needAudio && videoError == Errors::NoError && audioError == Errors::NoError) {
            released.push_back(std::move(mAudioChain));
            mAudioChain = audioChain;
            mSourceFormat.audio = s.audio;
            mAudioBuilt = true;
        }
        if (dropped) {
            mBuildFailed = true;
        } else {
            copy = MediaPacket::createCopy(packet);
            copy->flags |= MediaPacket::InEncoderCopy;
            Kind k = kindOf(copy->flags);
            ChainPtr chain = k == VideoKind ? mVideoChain : k == AudioKind ? mAudioChain : nullptr;
            if (chain)
                target = chain->first;
            mQueues[k].entries.push_back(Entry{copy, std::move(chain)});
        }
    }
    released.clear();

    if (dropped) {
        frameDropped(packet);
        return;
    }
    if (target)
        target->newPacket(std::move(copy));
    else
        newPacket(std::move(copy));
}

void Encoder::sendEndOfStream(PacketPtr packet, int recordId)
{
    MediaPacket::MetaData meta = packet ? packet->metaData : MediaPacket::MetaData();
    uint32_t scheduleId = packet ? packet->scheduleId : 0;
    meta.endOfClip = true;
    PacketPtr videoMarker = MediaPacket::create(unsigned(recordId), scheduleId, MediaData::video, meta);
    PacketPtr audioMarker = MediaPacket::create(unsigned(recordId), scheduleId, MediaData::audio, meta);
    videoMarker->flags |= MediaPacket::InEncoderCopy;
    audioMarker->flags |= MediaPacket::InEncoderCopy;
    MediaNodePtr videoTarget, audioTarget;
    std::vector<ChainPtr> released;
    {
        std::lock_guard<std::mutex> g(mLock);
        released.swap(mRetired);
        mQueues[VideoKind].entries.push_back(Entry{videoMarker, mVideoChain});
        mQueues[AudioKind].entries.push_back(Entry{audioMarker, mAudioChain});
        if (mVideoChain)
            videoTarget = mVideoChain->first;
        if (mAudioChain)
            audioTarget = mAudioChain->first;
    }
    released.clear();
    if (videoTarget)
        videoTarget->newPacket(std::move(videoMarker));
    else
        newPacket(std::move(videoMarker));
    if (audioTarget)
        audioTarget->newPacket(std::move(audioMarker));
    else
        newPacket(std::move(audioMarker));
}

void Encoder::newPacket(PacketPtr packet)
{
    if (!packet)
        return;
    if (packet->flags & MediaPacket::InEncoderCopy) {
        Kind k = kindOf(packet->flags);
        {
            std::lock_guard<std::mutex> g(mLock);
            packet->flags &= ~uint32_t(MediaPacket::InEncoderCopy);
        }
        sendPackets(k);
        return;
    }
    // A packet the chain made on its own.
    if (!isEndMarker(*packet)) {
        if (!firstStreamFailed(*packet))
            packetEncoded(packet);
        return;
    }
    bool reached;
    Errors::Error error;
    {
        std::lock_guard<std::mutex> g(mLock);
        reached = countMarkers(1);
        error = mBuildFailed ? Errors::CodecFailed : Errors::NoError;
    }
    if (reached)
        endOfStream(error);
}

bool Encoder::countMarkers(uint32_t markers)
{
    uint32_t before = mEndOfStreamCount;
    mEndOfStreamCount += markers;
    return before < 2 && mEndOfStreamCount >= 2;
}

void Encoder::keepRetired(ChainPtr chain)
{
    if (!chain || chain == mVideoChain || chain == mAudioChain)
        return;
    if (std::find(mRetired.begin(), mRetired.end(), chain) == mRetired.end())
        mRetired.push_back(std::move(chain));
}

void Encoder::sendPackets(Kind kind)
{
    std::unique_lock<std::mutex> lk(mLock);
    Queue& q = mQueues[kind];
    if (q.emitting)
        return; // the thread delivering this queue picks up what has finished
    q.emitting = true;
    for (;;) {
        std::vector<PacketPtr> batch;
        std::vector<ChainPtr> refs;
        uint32_t markers = 0;
        // Up to and including the first marker, so that it counts once what is before it is out.
        while (!q.entries.empty() && !(q.entries.front().packet->flags & MediaPacket::InEncoderCopy)) {
            Entry e = std::move(q.entries.front());
            q.entries.pop_front();
            keepRetired(e.chain);
            refs.push_back(std::move(e.chain));
            if (isEndMarker(*e.packet)) {
                ++markers;
                break;
            }
            if (!firstStreamFailed(*e.packet))
                batch.push_back(MediaPacket::createCopy(e.packet));
        }
        if (batch.empty() && markers == 0)
            break;
        uint64_t epoch = mEpoch;
        lk.unlock();
        refs.clear();
        for (PacketPtr& p : batch)
            packetEncoded(p);
        batch.clear();
        lk.lock();
        if (markers && epoch == mEpoch && countMarkers(markers)) {
            Errors::Error error = mBuildFailed ? Errors::CodecFailed : Errors::NoError;
            lk.unlock();
            endOfStream(error);
            lk.lock();
        }
    }
    q.emitting = false;
}

size_t Encoder::pendingPackets()
{
    std::lock_guard<std::mutex> g(mLock);
    size_t n = 0;
    for (const Queue& q : mQueues)
        n += q.entries.size();
    return n;
}

} // namespace MediaLib
