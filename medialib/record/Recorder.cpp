/*
 * Records takes to files: starting makes and opens a writer per clip stream, arriving packets go
 * to the encoder by their generation, and what the encoder gives back is written. Packets whose
 * generation equals the record id belong to the take. A normal stop only notes a second id; once
 * packets with that id have come for both video and audio, the encoder is sent an end of stream,
 * and its answer closes the files and reports the clip. The recursive mStateLock covers status and
 * ids and is taken before mWriteLock, which covers writing.
 */
#include "Recorder.h"

#include "FileWriter.h"
#include "MediaClip.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MediaTimeLine.h"

#include <boost/filesystem/path.hpp>

#include <cstring>
#include <vector>

namespace MediaLib {

using namespace Messaging;

namespace {

// A device that stopped under the take (unplugged, disabled for a profile change) leaves its
// writing sound: what it delivered before is still on its way and belongs to the take.
bool drainsTake(Errors::Error e) { return e == Errors::DeviceRemoved || e == Errors::ProfileChange; }

// Errors after which the written files stay on disk.
bool keepsFiles(Errors::Error e)
{
    switch (e) {
    case Errors::NoError:
    case Errors::DeviceRemoved:
    case Errors::DiskFull:
    case Errors::FrameDropped:
    case Errors::FileWriteFailed:
    case Errors::InputModeChanged:
    case Errors::ProfileChange:
    case Errors::FileNotFinished:
        return true;
    default:
        return false;
    }
}

// The recorder routing a packet on this thread (under its state lock) and the synchronous
// reports raised meanwhile, posted once the lock is released.
struct Routing {
    const Recorder* recorder = nullptr;
    std::vector<MessagePtr>* reports = nullptr;
};
// Kept per thread, so a packet that comes back on an encoder worker finds no recorder here and its
// report is posted directly.
thread_local Routing tRouting;

struct RoutingScope {
    // The former value is saved before it is replaced and put back at the end, so scopes on one
    // thread can nest.
    RoutingScope(const Recorder* r, std::vector<MessagePtr>* reports) : outer(tRouting) { tRouting = {r, reports}; }
    ~RoutingScope() { tRouting = outer; }
    Routing outer;
};

// Gives an empty name when the clip, the stream or its metadata is missing, so a report can be
// made in any case.
std::wstring fileNameOf(const std::shared_ptr<Clip>& clip, int id)
{
    std::shared_ptr<MediaStream> s = clip ? clip->getStream(id) : nullptr;
    if (!s || !s->getMetaData())
        return std::wstring();
    return s->getMetaData()->getFilePath().filename().wstring();
}

} // namespace

Recorder::Recorder()
{
    changeStatus(Stopped);
    mEncoder = MediaNode::create<Encoder>();
    mEncoder->packetEncoded.connect([this](PacketPtr p) { onPacketEncoded(std::move(p)); });
    // Once: a take already finished (a stop with an error while the chains drained) stays so.
    mEncoder->endOfStream.connect([this](Errors::Error e) {
        std::lock_guard<std::recursive_mutex> s(mStateLock);
        // The reason noted by the stop, such as a removed device, is reported in preference to the
        // encoder's own result.
        if (checkStatus(Running))
            finishRecording(mStopError != Errors::NoError ? mStopError : e);
    });
    mEncoder->frameDropped.connect([this](PacketPtr) { postMessageAsync(FrameDroppedMessage::create(-1.0)); });
    // Comes last because the workers route packets into the encoder, which has to exist with its
    // slots connected by then.
    initThreads();
}

Recorder::~Recorder()
{
    // Our workers first (they hand packets to the encoder), then the encoder's group with its
    // chains (whose workers deliver into us), then the signals.
    stopThreads();
    if (mEncoder) {
        mEncoder->destroyHub();
        mEncoder->packetEncoded.disconnect_all_slots();
        mEncoder->endOfStream.disconnect_all_slots();
        mEncoder->frameDropped.disconnect_all_slots();
    }
}

// The hub's member lock is held here while workers may be posting under mStateLock: nothing is
// locked or waited for; the encoder goes with the destructor.
void Recorder::onDestroy() {}

bool Recorder::processMessage(std::shared_ptr<Message> message)
{
    ProcessNode::processMessage(message);
    if (!message)
        return false;
    switch (message->type) {
    case MessageType::SetAudioChannelMask:
        if (auto* m = dynamic_cast<SetAudioChannelMaskMessage*>(message.get())) {
            std::lock_guard<std::recursive_mutex> s(mStateLock);
            mAudioChannelMask = m->param;
        }
        break;
    case MessageType::SetCaptureConfig:
        if (auto* m = dynamic_cast<SetCaptureConfigMessage*>(message.get())) {
            std::lock_guard<std::recursive_mutex> s(mStateLock);
            mSeqNumbering = m->param.seqNumbering;
        }
        break;
    case MessageType::TimeLineChanged:
        if (auto* m = dynamic_cast<TimeLineChangedMessage*>(message.get())) {
            // The take ends before the format changes, because its encoder was set up with the old
            // one. abortRecord does nothing when no take is running.
            abortRecord();
            std::lock_guard<std::recursive_mutex> s(mStateLock);
            if (m->param)
                mTimeLineFormat = m->param->getFormat();
        }
        break;
    case MessageType::StartRecord:
        // The result travels back to the sender inside the message, in param3.
        if (auto* m = dynamic_cast<StartRecordMessage*>(message.get()))
            m->param3 = startRecord(m->param1, m->param2);
        break;
    case MessageType::StopRecord:
        if (auto* m = dynamic_cast<StopRecordMessage*>(message.get())) {
            std::lock_guard<std::recursive_mutex> s(mStateLock);
            // A take that has already finished is left alone, so a late stop does not report it a
            // second time.
            if (checkStatus(Running))
                stopRecord(m->param1, m->param2);
        }
        break;
    default:
        break;
    }
    return false;
}

Errors::Error Recorder::startRecord(uint32_t id, std::shared_ptr<Clip> clip)
{
    std::lock_guard<std::recursive_mutex> s(mStateLock);
    if (checkStatus(Running)) {
        logLine("Recorder: start while recording refused");
        return Errors::GeneralFailure;
    }
    if (!clip)
        return Errors::GeneralFailure;
    {
        // onPacketEncoded may run on another thread with only this lock, so what it uses is reset
        // under it.
        std::lock_guard<std::mutex> w(mWriteLock);
        mInTimeCodeSet = false;
        mWritten = false;
        mAudioPackets.clear();
    }
    mRecordId = id;
    mStopRecordId = 0;
    mStopError = Errors::NoError;
    mStopSeenVideo = mStopSeenAudio = false;
    mOpened = false;
    // The order matters: activateClip passes the main writer to the encoder, so the writers must
    // exist first. The clip is activated even when a writer could not be made, because
    // finishRecording reports the clip it finds in mRecordClip.
    Errors::Error r = createFileWriters(clip);
    activateClip(clip, true);
    if (r == Errors::NoError)
        r = openFileWriters(clip);
    if (r != Errors::NoError) {
        // With the id at 0 no packet matches the failed take. finishRecording still closes the
        // writers and posts RecordFinished, although the status never became Running.
        mRecordId = 0;
        finishRecording(r);
        return r;
    }
    // Set only after the files are open, since packets are dropped until the status is Running.
    changeStatus(Running);
    postMessageAsync(Message::create(MessageType::RecordStarted));
    return Errors::NoError;
}

void Recorder::stopRecord(uint32_t stopId, Errors::Error error)
{
    std::lock_guard<std::recursive_mutex> s(mStateLock);
    // An error that does not drain the take ends it here and now. Otherwise the take stays running
    // and goes on accepting its own packets until those with stopId arrive.
    if (error != Errors::NoError && !drainsTake(error)) {
        finishRecording(error);
        return;
    }
    if (mStopError != Errors::NoError)
        return; // the take already ends at the device's stop packets, ahead of any later ones
    mStopRecordId = stopId;
    mStopError = error;
    mStopSeenVideo = mStopSeenAudio = false;
}

void Recorder::activateClip(const std::shared_ptr<Clip>& clip, bool)
{
    std::lock_guard<std::recursive_mutex> s(mStateLock);
    {
        std::lock_guard<std::mutex> w(mWriteLock);
        mRecordClip = clip;
    }
    if (mEncoder)
        mEncoder->initEncoder(mTimeLineFormat, mainWriter(), mAudioChannelMask);
}

// The clip and the writer map are changed with both locks held, so reading them under mStateLock
// alone is enough here, as mWriteLock alone is in onPacketEncoded.
std::shared_ptr<FileWriter> Recorder::mainWriter()
{
    if (!mRecordClip)
        return nullptr;
    auto it = mFileWriters.find(mRecordClip->getMainStreamId());
    return it == mFileWriters.end() ? nullptr : it->second;
}

Errors::Error Recorder::createFileWriters(const std::shared_ptr<Clip>& clip)
{
    std::lock_guard<std::mutex> w(mWriteLock);
    mFileWriters.clear();
    const int main = clip->getMainStreamId();
    Errors::Error first = Errors::NoError;
    int id = -1;
    while (clip->getNextStreamId(id, id)) {
        std::shared_ptr<MediaStream> s = clip->getStream(id);
        if (!s)
            continue;
        if (s->getMetaData())
            s->setSequencePrefix(s->getMetaData()->getClipName() + L".");
        ClipFormat f = s->getFormat();
        // Only the file of the main stream carries audio. f is a copy, so the stream's own format
        // stays as it is.
        if (id != main)
            f.audio = AudioFormat();
        std::shared_ptr<FileWriter> writer;
        Errors::Error e = FileWriter::create(f, writer, getHubBufferPool());
        if (e != Errors::NoError || !writer) {
            logLine("Recorder: no file writer for stream %d (%u)", id, unsigned(e));
            // The first error is kept while the loop goes on to the other streams; startRecord
            // then refuses the take because of it.
            if (first == Errors::NoError)
                first = e != Errors::NoError ? e : Errors::GeneralFailure;
            continue;
        }
        writer->setSequenceNumbering(CaptureConfig::eSeqNumbering(mSeqNumbering));
        mFileWriters[id] = writer;
    }
    // A clip for which no writer was made is a failure even if nothing reported an error.
    if (first == Errors::NoError && mFileWriters.empty())
        first = Errors::GeneralFailure;
    return first;
}

Errors::Error Recorder::openFileWriters(const std::shared_ptr<Clip>& clip)
{
    std::lock_guard<std::mutex> w(mWriteLock);
    Errors::Error first = Errors::NoError;
    for (auto& kv : mFileWriters) {
        Errors::Error e = kv.second->open(clip->getStream(kv.first));
        // One opened file is enough, even if another fails: finishRecording uses the flag to know
        // that there may be files to delete.
        if (e == Errors::NoError)
            mOpened = true;
        else if (first == Errors::NoError)
            first = e;
    }
    return first;
}

// Goes on closing after an error and returns the first one. The caller holds mWriteLock, which
// must not be taken again here.
Errors::Error Recorder::closeFileWriters()
{
    Errors::Error first = Errors::NoError;
    for (auto& kv : mFileWriters) {
        Errors::Error e = kv.second->close();
        if (first == Errors::NoError)
            first = e;
    }
    mFileWriters.clear();
    return first;
}

Errors::Error Recorder::processVideo(PacketPtr packet)
{
    // Both kinds take the same path; the packet's flags tell them apart later.
    processPacket(std::move(packet));
    return Errors::PacketConsumed;
}

Errors::Error Recorder::processAudio(PacketPtr packet)
{
    processPacket(std::move(packet));
    return Errors::PacketConsumed;
}

// A kind without a codec chain comes back to onPacketEncoded on this thread, inside the state
// lock. Its DiskFull or WriteFailed is posted after the lock: the capture node handles it under
// its capture lock, which another thread may hold while its StopRecord waits for this lock.
void Recorder::processPacket(PacketPtr packet)
{
    std::vector<MessagePtr> reports;
    {
        std::lock_guard<std::recursive_mutex> s(mStateLock);
        RoutingScope scope(this, &reports);
        routePacket(std::move(packet));
    }
    for (const MessagePtr& m : reports)
        postMessage(m);
    ++mRouted;
}

void Recorder::routePacket(PacketPtr packet)
{
    if (!packet || !checkStatus(Running) || (packet->flags & MediaData::config) || !mEncoder)
        return;
    const uint32_t g = packet->generation;
    // With record id 5 and stop id 6, generation 5 is encoded and any generation other than these
    // two is dropped. An id of 0 stands for none and matches no packet.
    if (g == mRecordId && mRecordId != 0) {
        mEncoder->encode(packet, mainWriter());
    } else if (g == mStopRecordId && mStopRecordId != 0) {
        // Each pool is in order: its first packet of the stop generation follows every packet of
        // the take of its kind. The take ends once both pools have passed the take.
        if (packet->flags & MediaData::video)
            mStopSeenVideo = true;
        else if (packet->flags & MediaData::audio)
            mStopSeenAudio = true;
        else
            mStopSeenVideo = mStopSeenAudio = true;
        // If video of generation 6 comes first, audio of generation 5 is still encoded; the first
        // audio packet of generation 6 then ends the take. Clearing both ids keeps the end of
        // stream from being sent twice, while the status stays Running so that packets still in
        // the encoder are written.
        if (mStopSeenVideo && mStopSeenAudio) {
            mEncoder->sendEndOfStream(packet, int(mRecordId));
            mStopRecordId = 0;
            mRecordId = 0;
        }
    }
}

void Recorder::onPacketEncoded(PacketPtr packet)
{
    if (!packet || !checkStatus(Running))
        return;
    // A packet with any failed stream is not written at all and counts as a dropped frame.
    if (packet->streamFailedAny()) {
        postMessageAsync(FrameDroppedMessage::create(-1.0));
        return;
    }
    Errors::Error r = Errors::NoError;
    int failedId = -1;
    std::shared_ptr<Clip> clip;
    {
        std::lock_guard<std::mutex> w(mWriteLock);
        clip = mRecordClip;
        if (!clip)
            return;
        const bool video = packet->flags & MediaData::video;
        const bool audio = packet->flags & MediaData::audio;
        // The clip's in time code comes from the first video packet that has one; later packets do
        // not change it.
        if (!mInTimeCodeSet && video && packet->metaData.timeCode.format != Vyn::Util::tcfNone) {
            mInTimeCodeSet = true;
            clip->setInTimeCodeWithTc(packet->metaData.timeCode);
        }
        for (auto& kv : packet->dataStore()) {
            auto it = mFileWriters.find(kv.first);
            if (it == mFileWriters.end())
                continue;
            // Remembered before the checks, so that a report can name the file that failed.
            failedId = kv.first;
            if (!it->second->isEnoughDiskSpaceAvailable(0)) {
                r = Errors::DiskFull;
                break;
            }
            if (video) {
                r = it->second->writePacket(kv.second);
                if (r == Errors::NoError)
                    mWritten = true;
            } else if (audio) {
                // Audio is collected rather than written at once; writeAudioPackets decides when
                // there is enough.
                mAudioPackets.push_back(packet);
                r = writeAudioPackets(false);
            }
            if (r != Errors::NoError)
                break;
        }
    }
    // Built after mWriteLock is released, so no message is posted with it held. An error other
    // than a full disk or a failed write is reported as a dropped frame.
    MessagePtr report;
    switch (r) {
    case Errors::NoError:
        break;
    case Errors::FileWriteFailed:
        report = WriteFailedMessage::create(fileNameOf(clip, failedId));
        break;
    case Errors::DiskFull:
        report = DiskFullMessage::create(fileNameOf(clip, failedId));
        break;
    default:
        postMessageAsync(FrameDroppedMessage::create(-1.0));
        break;
    }
    if (!report)
        return;
    // On a thread that is routing for this recorder the state lock is still held, so the report is
    // left for processPacket to post.
    if (tRouting.recorder == this)
        tRouting.reports->push_back(std::move(report));
    else
        postMessage(report);
}

// Writes the collected audio to each writer, or keeps collecting if flush is false and there is
// too little. The caller holds mWriteLock. The first packet decides for the whole list: if it
// lacks the main stream or has no usable audio format, the list is dropped.
Errors::Error Recorder::writeAudioPackets(bool flush)
{
    if (mAudioPackets.empty() || !mRecordClip)
        return Errors::NoError;
    PacketPtr head = mAudioPackets.front();
    const int m = mRecordClip->getMainStreamId();
    if (!head->isValidStreamId(m)) {
        mAudioPackets.clear();
        return Errors::NoError;
    }
    MediaData& d = head->data(m);
    if (d.format.audio.type == AudioFormat::NoAudio || d.format.audio.channels == 0) {
        mAudioPackets.clear();
        return Errors::NoError;
    }
    if (!flush) {
        // The total is estimated from the first packet's length. At a length of 400, 24 packets
        // give 9600 and wait, while the 25th reaches 10000 and lets the write go ahead.
        const long long l = head->dataStore().begin()->second.getSampleLength(10000);
        if (static_cast<long long>(mAudioPackets.size()) * l < 10000)
            return Errors::NoError;
    }
    Errors::Error r = Errors::NoError;
    // AAC packets are written one by one; the bytes of other types are joined into a single buffer
    // below.
    if (d.format.audio.type == AudioFormat::AAC) {
        for (PacketPtr& p : mAudioPackets) {
            if (!p->isValidStreamId(m))
                continue;
            for (auto& kv : mFileWriters) {
                r = kv.second->writePacket(p->data(m));
                if (r == Errors::NoError)
                    mWritten = true;
            }
        }
        mAudioPackets.clear();
        return r;
    }

    // The first pass only adds up sizes, so that the joined buffer can be allocated once.
    uint64_t bytes = 0;
    uint64_t frames = 0;
    int64_t length = 0;
    for (PacketPtr& p : mAudioPackets) {
        if (!p->isValidStreamId(m))
            continue;
        MediaData& q = p->data(m);
        if (std::shared_ptr<IBuffer> b = q.getData(0))
            bytes += b->size;
        frames += q.sampleCount;
        length += q.sampleLength;
    }
    if (bytes == 0) {
        mAudioPackets.clear();
        return Errors::NoError;
    }
    // The sample count and the allocation size are 32-bit values, so larger sums are refused
    // instead of being cut off.
    if (bytes > 0xFFFFFFFFull || frames > 0xFFFFFFFFull) {
        mAudioPackets.clear();
        return Errors::OutOfMemory;
    }
    // The joined packet takes its generation, start time and format from the first one, and its
    // length is the sum of all that were counted.
    PacketPtr joined = MediaPacket::create(head->generation, head->scheduleId, MediaData::audio, head->metaData);
    MediaData& out = joined->insertDataStream(m, d.time);
    out.sampleCount = uint32_t(frames);
    out.sampleLength = length;
    out.format = d.format;
    out.properties = d.properties;
    // The first packet's own allocation is tried before the hub's buffer pool.
    std::shared_ptr<IBuffer> buffer = d.alloc(unsigned(bytes));
    if (!buffer && bytes)
        buffer = Buffer::create(unsigned(bytes), getHubBufferPool());
    // The copy below checks no bounds, so a buffer smaller than the sum is refused here.
    if (!buffer || buffer->size < bytes) {
        mAudioPackets.clear();
        return Errors::OutOfMemory;
    }
    uint8_t* dst = buffer->data;
    uint64_t at = 0;
    // Skips the same packets as the first pass, so at ends at the byte count the buffer was
    // allocated for.
    for (PacketPtr& p : mAudioPackets) {
        if (!p->isValidStreamId(m))
            continue;
        if (std::shared_ptr<IBuffer> b = p->data(m).getData(0)) {
            if (b->size)
                std::memcpy(dst + at, b->data, b->size);
            at += b->size;
        }
    }
    out.setData(buffer);
    mAudioPackets.clear();
    for (auto& kv : mFileWriters) {
        r = kv.second->writePacket(out);
        if (r == Errors::NoError)
            mWritten = true;
    }
    return r;
}

// Ends the take and reports it. With a stop error of DeviceRemoved and a close without error,
// DeviceRemoved is reported; if closing gives FileNotFinished, that is reported instead; with no
// stop error the close result stands.
void Recorder::finishRecording(Errors::Error error)
{
    std::lock_guard<std::recursive_mutex> s(mStateLock);
    // Set first, so that packets arriving from now on are turned away by routePacket and
    // onPacketEncoded.
    changeStatus(Stopped);
    Errors::Error c;
    bool written;
    std::vector<std::shared_ptr<Clip>> clips;
    {
        std::lock_guard<std::mutex> w(mWriteLock);
        // The remaining audio has to be written before the writers close. It may be the first data
        // of the take, which is why mWritten is read only afterwards.
        writeAudioPackets(true);
        c = closeFileWriters();
        written = mWritten;
        if (mRecordClip)
            clips.push_back(mRecordClip);
        mRecordClip.reset();
    }
    // A file that could not be finished is said so whatever stopped the take.
    Errors::Error e = error != Errors::NoError && c != Errors::FileNotFinished ? error : c;
    // Written files stay whatever the error; files opened and never written go.
    if (!written && mOpened && (c != Errors::NoError || !keepsFiles(e)))
        for (auto& clip : clips)
            clip->deleteFiles();
    mOpened = false;
    postMessageAsync(RecordFinishedMessage::create(clips, e));
}

// Ends the take like finishRecording but quietly: no RecordFinished is posted and no files are
// deleted, while audio already collected is still written.
void Recorder::abortRecord()
{
    std::lock_guard<std::recursive_mutex> s(mStateLock);
    if (checkStatus(Stopped))
        return;
    changeStatus(Stopped);
    {
        std::lock_guard<std::mutex> w(mWriteLock);
        writeAudioPackets(true);
        closeFileWriters();
        mRecordClip.reset();
    }
    // Both ids are cleared so that late packets of this take match nothing.
    mRecordId = 0;
    mStopRecordId = 0;
    mOpened = false;
}

std::shared_ptr<Recorder> createRecorder() { return MediaNode::create<Recorder>(); }

} // namespace MediaLib
