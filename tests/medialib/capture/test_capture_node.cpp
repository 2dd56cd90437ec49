// The capture node over a stand-in card: activation and input set-up, media packets from frames
// and audio (pairing, stereo, drop reports), the capture flags and the recorder messages of the
// recording protocol, message 48, device mode changes, timecode-controlled capture, and starts
// and stops while frames arrive on a driver thread.
#include "CardFakes.h"
#include "MediaMetaData.h"
#include "MediaThreads.h"
#include "MediaTimeLine.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace capturetest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

// The end of the group: records packets and messages, and can refuse a start as a recorder does.
class Observer : public mediatest::SinkNode {
public:
    // The refusal goes into the shared message before it is recorded and returned, so the node
    // that posted the start finds the error in its own message, the way a recorder answers.
    bool processMessage(MessagePtr m) override
    {
        // A refuse of zero leaves the start as the node sent it, which counts as accepted.
        if (m && m->type == MessageType::StartRecord && refuse)
            static_cast<StartRecordMessage*>(m.get())->param3 = refuse;
        return SinkNode::processMessage(m);
    }
    // Collects the recorded messages of one type, in order of arrival. The cast is unchecked: Form
    // has to be the message class that belongs to t. The pointers own nothing, so they are good
    // while the observer keeps its messages.
    template <typename Form>
    std::vector<Form*> all(MessageType t) const
    {
        std::vector<Form*> out;
        for (const MessagePtr& m : messages())
            if (m->type == t)
                out.push_back(static_cast<Form*>(m.get()));
        return out;
    }
    // Set by the test thread and read on whichever thread delivers the message, hence atomic.
    std::atomic<Errors::Error> refuse{0};
};

// The audio part is left unset on purpose: the activation test checks that the node fills it in.
// At two bytes per pixel a row is 64 * 2 = 128 bytes and a picture 128 * 16 = 2048.
ClipFormat cardFormat()
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = 64;
    f.image.height = 16;
    f.image.fieldOrder = 1;
    return f;
}

// The clip carries a format and a dummy resource id but no name or folder, which is enough here
// because the observer at the end of the group writes no file.
std::shared_ptr<Clip> makeClip(const ClipFormat& f)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setFormat(f);
    store->setDummyResourceId();
    std::shared_ptr<Clip> clip;
    Clip::create(store, clip);
    return clip;
}

// The handler's format changes, from whichever thread emits them: the node repeats a mode change
// asynchronously, and the handler's signal then comes on the group's queue thread.
class FormatChanges {
public:
    void add(long id, unsigned kind)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_changes.push_back({id, kind});
    }
    // Returns a copy made under the lock, so a test can index it while the queue thread adds
    // another change.
    std::vector<std::pair<long, unsigned>> all() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_changes;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<long, unsigned>> m_changes;
};

// SetUp links the node and the observer but leaves the device unbound. Tests of another kind of
// device replace device and handler first and call bind afterwards.
class CaptureNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the node and its hub exist, so that TearDown can wait until the number of
        // media threads is back to this.
        threadsBefore = Vyn::Core::liveMediaThreads();
        device = std::make_shared<FakeCardDevice>();
        handler = std::make_shared<DeviceHandler>(device);
        node = MediaNode::create<PlxCaptureImp>();
        observer = MediaNode::create<Observer>();
        // Linked before any message is posted, so the observer sees the group's messages from the
        // first one on.
        node->setOutputNode(observer);
        handler->formatChanged.connect([this](long id, unsigned kind) { formatChanges.add(id, kind); });
        // Device code that would sleep returns at once, which keeps the tests short. The setting
        // is global, so TearDown takes it back.
        setDeviceSleeper([](int) {});
    }
    void TearDown() override
    {
        node->destroyHub();
        node.reset();
        // The recorded packets hold references to driver frames and audio. The observer has to go
        // before the count of live driver objects below can reach zero.
        observer.reset();
        handler.reset();
        device.reset();
        setDeviceSleeper(nullptr);
        EXPECT_EQ(liveFakes().load(), 0) << "driver objects still referenced";
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
    }
    // The order is that of a real set-up: the device, then the timeline whose format the input is
    // to run in, then the activation that enables it. The messages are handled before postMessage
    // returns, so a test can look at the result right away.
    void bind(const ClipFormat& f = cardFormat())
    {
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(f)));
        node->postMessage(MessageType::Activate);
    }
    // Frame n (and audio for it) through the input's delegate, as the driver thread calls it.
    void deliver(int64_t n, bool withAudio = true, Vyn::Util::CTimeCode tc = {}, int64_t streamTime = -1)
    {
        // A failed assertion here ends deliver, not the test that called it.
        DeviceInputDelegate* d = device->input.currentDelegate();
        ASSERT_TRUE(d);
        Ref<FakeFrame> frame(new FakeFrame(64, 16, n, tc, k2vuy, streamTime));
        // A frame lasts 1001/30000 s, which at 48000 Hz is 1601.6 samples. The fake rounds this up
        // to 1602 and starts frame n at sample n * 1602, so the audio of consecutive frames joins
        // without a gap.
        Ref<FakeAudioIn> audio(new FakeAudioIn(uint64_t(n) * 1602, 1602));
        d->plexaVideoInputFrameArrived(frame.get(), withAudio ? audio.get() : nullptr);
    }
    // The answer comes back in the message itself. It starts as false, so a group in which nobody
    // answers counts as unable to record.
    bool canRecord()
    {
        auto m = std::make_shared<CanRecordMessage>(false);
        node->postMessage(m);
        return m->param;
    }
    size_t count(MessageType t) const { return observer->count(t); }
    // The flags must match exactly; a packet with further flags is left out. End markers carry the
    // same flag as the media they end, so they are in the result too, with an empty data store.
    std::vector<std::shared_ptr<MediaPacket>> packets(uint32_t flags) const
    {
        std::vector<std::shared_ptr<MediaPacket>> out;
        for (auto& a : observer->arrivals())
            if (a.packet->flags == flags)
                out.push_back(a.packet);
        return out;
    }

    int threadsBefore = 0;
    std::shared_ptr<FakeCardDevice> device;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<Observer> observer;
    FormatChanges formatChanges;
};

// Checks each step of the set-up by itself: device and timeline alone change the timeline but
// leave the input off, and the activation then enables it and makes the node its delegate.
TEST_F(CaptureNode, TimelineThenActivationEnablesTheInput)
{
    node->postMessage(SetDevicesMessage::create(handler, nullptr));
    node->postMessage(SetTimeLineMessage::create(TimeLine::create(cardFormat())));
    EXPECT_FALSE(node->isActive());
    EXPECT_EQ(device->input.enables.load(), 0);
    EXPECT_EQ(count(MessageType::TimeLineChanged), 1u);
    node->postMessage(MessageType::Activate);
    EXPECT_TRUE(node->isActive());
    EXPECT_EQ(device->input.currentDelegate(), static_cast<DeviceInputDelegate*>(node.get()));
    // cardFormat names no audio, so these three values come from the node.
    EXPECT_EQ(device->input.format.audio.type, AudioFormat::pcm32bit);
    EXPECT_EQ(device->input.format.audio.channels, 16u);
    EXPECT_EQ(device->input.format.audio.sampleRate, 48000u);
    EXPECT_EQ(device->input.format.image.colourspace, ImageFormat::Rec709); // from the card's mode
    EXPECT_EQ(device->input.starts.load(), 1);
    node->postMessage(MessageType::Activate); // already active: nothing
    EXPECT_EQ(device->input.enables.load(), 1);
    const unsigned before = node->getGeneration();
    node->postMessage(MessageType::Disable);
    EXPECT_FALSE(node->isActive());
    EXPECT_NE(node->getGeneration(), before); // also when the hub's first number is the start value
    // Without a delegate the driver has nobody left to call, so no frame can reach a disabled
    // node.
    EXPECT_EQ(device->input.currentDelegate(), nullptr);
}

TEST_F(CaptureNode, ScheduleIdsCountFromOne)
{
    EXPECT_EQ(node->getScheduleId(), 1u);
    EXPECT_EQ(node->getScheduleId(), 2u);
}

// Audio that comes without a picture is held until the next callback, so that it can go out ahead
// of it. Three callbacks give four packets: three of audio and one of video.
TEST_F(CaptureNode, FramesAndAudioBecomePacketsOverTheDriverMemory)
{
    bind();
    DeviceInputDelegate* d = device->input.currentDelegate();
    ASSERT_TRUE(d);
    {
        Ref<FakeFrame> f0(new FakeFrame(64, 16, 0, {}));
        Ref<FakeAudioIn> a0(new FakeAudioIn(0, 1600)), a1(new FakeAudioIn(1600, 1600)), a2(new FakeAudioIn(3200, 1600));
        d->plexaVideoInputFrameArrived(nullptr, a0.get()); // held
        d->plexaVideoInputFrameArrived(nullptr, a1.get()); // a0 alone, a1 held
        d->plexaVideoInputFrameArrived(f0.get(), a2.get()); // a1, video, a2
        ASSERT_TRUE(observer->waitForPackets(4));
        auto video = packets(MediaData::video);
        auto audio = packets(MediaData::audio);
        ASSERT_EQ(video.size(), 1u);
        ASSERT_EQ(audio.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            MediaData& ad = audio[i]->data(0);
            // Audio time counts in samples, so the three packets start at 0, 1600 and 3200. This
            // also shows that the held ones went out in order.
            EXPECT_EQ(ad.time.value, int64_t(i) * 1600);
            EXPECT_EQ(ad.sampleCount, 1600u);
            // 1600 samples of 16 channels at 4 bytes each are 102400 bytes.
            EXPECT_EQ(ad.front()->size, 1600u * 16 * 4);
            EXPECT_EQ(ad.format.audio.channels, 16u);
        }
        EXPECT_EQ(audio[2]->data(0).front()->data, a2->bytes().data()); // no copy
        MediaData& vd = video[0]->data(0);
        // The same address as the driver's buffer: the picture is not copied, which is why the
        // packet has to keep a reference to the frame.
        EXPECT_EQ(vd.front()->data, f0->bytes().data());
        EXPECT_EQ(vd.front()->size, 64u * 2 * 16);
        EXPECT_EQ(vd.format.image.type, ImageFormat::YUV8Bit);
        EXPECT_EQ(vd.format.image.rowSize, 128u);
        EXPECT_EQ(vd.format.image.width, 64u);
        // The time scale is that of the frame rate, so a frame's time is its number times 1001.
        EXPECT_EQ(vd.time.timescale, 30000);
        EXPECT_GT(f0->refs(), 1); // the packet holds the frame
    }
}

// The driver hands over one frame, the left eye, with the right eye attached to it. Both end up in
// one packet, as stream 0 and stream 1001, and the right one too points into driver memory.
TEST_F(CaptureNode, StereoFrameCarriesBothEyes)
{
    bind();
    Ref<FakeFrame> right(new FakeFrame(64, 16, 0, {}));
    Ref<FakeFrame> left(new FakeFrame(64, 16, 0, {}));
    left->setRightEye(right.get(), 0x6C656674 /* 'left' */);
    device->input.currentDelegate()->plexaVideoInputFrameArrived(left.get(), nullptr);
    ASSERT_TRUE(observer->waitForPackets(1));
    auto p = packets(MediaData::video).at(0);
    ASSERT_EQ(p->dataStore().size(), 2u);
    EXPECT_TRUE(p->isValidStreamId(0));
    EXPECT_TRUE(p->isValidStreamId(1001));
    EXPECT_EQ(p->data(0).format.image.flags & ImageFormat::LeftEyeOnly, ImageFormat::LeftEyeOnly);
    EXPECT_EQ(p->data(1001).front()->data, right->bytes().data());
}

// The recording protocol as the capture controller drives it through the handler.
struct FlagCase {
    const char* name;
    // What the observer writes into the start; zero accepts it.
    Errors::Error refuse;
    bool secondStart;
    // Sends a stop with no start before it.
    bool stopFirst;
    // How many messages of each type the case adds, not totals.
    size_t starts, stops;
    // The two flags between the start and the stop.
    bool inProgressAfterStart, writingAfterStart;
};

// All cases run on one bound node, so each must leave it idle for the next. The observer is no
// recorder, and the test posts the recorder's report of the end itself.
TEST_F(CaptureNode, CaptureFlagsFollowTheRecordingProtocol)
{
    const std::vector<FlagCase> cases{
        {"start then stop", 0, false, false, 1, 1, true, true},
        {"second start ignored", 0, true, false, 1, 1, true, true},
        {"stop without capture does nothing", 0, false, true, 0, 0, false, false},
        {"refused start clears everything", Errors::CannotOpen, false, false, 1, 0, false, false},
    };
    bind();
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The observer counts from the beginning of the test, so a case is judged by the
        // difference.
        const size_t starts0 = count(MessageType::StartRecord), stops0 = count(MessageType::StopRecord);
        observer->refuse = c.refuse;
        const unsigned g0 = node->getGeneration();
        if (c.stopFirst) {
            handler->stopRecord(0);
            // A stop with nothing to stop must not use up a generation number, or packets would be
            // marked as belonging to a new section.
            EXPECT_EQ(node->getGeneration(), g0);
        } else {
            handler->startRecord(makeClip(cardFormat()), false);
            if (c.secondStart)
                handler->startRecord(makeClip(cardFormat()), false);
            EXPECT_EQ(node->isCaptureInProgress(), c.inProgressAfterStart);
            EXPECT_EQ(node->isCaptureInProgressWriting(), c.writingAfterStart);
            // Also sent after a refused start, where it must produce no stop message because the
            // refusal has already cleared the capture.
            handler->stopRecord(0);
        }
        EXPECT_EQ(count(MessageType::StartRecord) - starts0, c.starts);
        EXPECT_EQ(count(MessageType::StopRecord) - stops0, c.stops);
        EXPECT_FALSE(node->isCaptureInProgress());
        // The stop ends the capture at once, but the writing flag stays until the recorder reports
        // that it has finished. Cases without a real stop have nothing to wait for.
        EXPECT_EQ(node->isCaptureInProgressWriting(), c.stops == 1); // until 32
        node->postMessage(RecordFinishedMessage::create({}, 0));
        EXPECT_FALSE(node->isCaptureInProgressWriting());
    }
    observer->refuse = 0;
}

// Frame 0 is delivered before the start, frames 1 to 5 during the take. The generation number on
// each packet tells to which section it belongs, also when it arrives after the stop.
TEST_F(CaptureNode, GenerationsMarkTheRecordingAndTheEndMarkerFollowsTheFrames)
{
    bind();
    deliver(0);
    bool started = false;
    handler->clipWritingStarted.connect([&] { started = true; });
    handler->startRecord(makeClip(cardFormat()), false);
    EXPECT_EQ(device->input.flushes.load(), 1);
    auto start = observer->all<StartRecordMessage>(MessageType::StartRecord).at(0);
    const uint32_t g1 = start->param1;
    EXPECT_EQ(node->getGeneration(), g1);
    for (int64_t n = 1; n <= 5; ++n)
        deliver(n);
    // Stands in for the recorder's report; the handler turns it into its signal.
    node->postMessage(MessageType::RecordStarted);
    EXPECT_TRUE(started);
    handler->stopRecord(0);
    auto stop = observer->all<StopRecordMessage>(MessageType::StopRecord).at(0);
    const uint32_t g2 = stop->param1;
    EXPECT_GT(g2, g1);
    EXPECT_EQ(stop->param2, Errors::NoError);
    // Six frames with their audio, then the video and the audio end markers.
    ASSERT_TRUE(observer->waitForPackets(2 * 6 + 2));
    // Seven video packets: index 0 is the frame from before the start, 1 to 5 are the take, and
    // the last is the end marker, which already has the stop's generation.
    auto video = packets(MediaData::video);
    ASSERT_EQ(video.size(), 7u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(video[size_t(i)]->generation, g1);
    EXPECT_TRUE(video.back()->dataStore().empty()); // the end marker, after every frame
    EXPECT_EQ(video.back()->generation, g2);
}

// Follows the answer through a whole take: no device, idle, capturing, stopped but still writing,
// finished.
TEST_F(CaptureNode, CanRecordAnswers)
{
    EXPECT_FALSE(canRecord()); // no handler
    bind();
    EXPECT_TRUE(canRecord());
    handler->startRecord(makeClip(cardFormat()), false);
    EXPECT_FALSE(canRecord());
    handler->stopRecord(0);
    EXPECT_FALSE(canRecord()); // still writing until 32
    node->postMessage(RecordFinishedMessage::create({}, 0));
    EXPECT_TRUE(canRecord());
    // A failing input mode: still active, but no recording.
    device->input.failEnable = true;
    // Another width makes it another mode, so the input has to be enabled anew, and this time it
    // refuses. Active and able to record are thus separate answers.
    ClipFormat other = cardFormat();
    other.image.width = 32;
    node->postMessage(SetTimeLineMessage::create(TimeLine::create(other)));
    node->postMessage(MessageType::Activate);
    EXPECT_TRUE(node->isActive());
    EXPECT_FALSE(canRecord());
}

// During a take each frame should follow the last by one frame time. From 10 to 11 is such a step;
// 11 to 13 is a step of two and 13 to 13 a step of zero, and these account for the two reports.
// The jumps to 2 and to 10 do not count, the first for want of a capture, the second because the
// start begins a new comparison.
TEST_F(CaptureNode, StreamTimeGapsDuringACaptureAreReported)
{
    bind();
    deliver(0);
    deliver(2); // no capture: no report
    handler->startRecord(makeClip(cardFormat()), false);
    deliver(10); // first frame after the start: no report
    deliver(11);
    deliver(13); // gap of two
    deliver(13); // the same time again
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::FrameDropped, 2));
    // The wait above is content with two reports. Emptying the queue lets a surplus one arrive
    // before the exact count.
    node->flushMessageQueue();
    EXPECT_EQ(count(MessageType::FrameDropped), 2u);
}

// 42 is the id of the fake card. A change with that id reaches the handler and leaves the capture
// running; one with id 7 belongs to another device and adds nothing.
TEST_F(CaptureNode, ModeChangeOfACardOnlyTellsTheHandler)
{
    bind();
    handler->startRecord(makeClip(cardFormat()), false);
    device->input.currentDelegate()->plexaVideoInputFormatChanged(cardFormat(), false, false, true);
    ASSERT_EQ(formatChanges.all().size(), 1u);
    EXPECT_EQ(formatChanges.all()[0], (std::pair<long, unsigned>{42, 2}));
    EXPECT_TRUE(node->isCaptureInProgress());
    node->postMessage(DeviceModeChangedMessage::create(7, 2)); // another device
    EXPECT_EQ(formatChanges.all().size(), 1u);
    // The group is told through the queue, so this may come later than the handler's signal and
    // needs a wait.
    ASSERT_TRUE(observer->waitForMessages(MessageType::InputFormatChanged, 1));
}

// The same change that a plain card survives ends the take here, with an error that names the
// cause.
TEST_F(CaptureNode, ModeChangeOfTheStreamingEncoderStopsACaptureWith35)
{
    device = std::make_shared<FakeCardDevice>(DeviceInfo::Capture, DeviceInfo::StreamingEncoder);
    handler = std::make_shared<DeviceHandler>(device);
    // The handler is a new one, so the connection made in SetUp does not apply to it.
    handler->formatChanged.connect([this](long id, unsigned kind) { formatChanges.add(id, kind); });
    ClipFormat f = cardFormat();
    f.container = ClipFormat::MP4;
    f.image.type = ImageFormat::H264;
    f.audio.type = AudioFormat::AAC;
    f.audio.channels = 2;
    f.audio.sampleRate = 48000;
    bind(f);
    ASSERT_TRUE(node->isActiveDeviceVynStreaming());
    handler->startRecord(makeClip(f), false); // armed; writing waits for the stream's parameter sets
    EXPECT_TRUE(node->isCaptureInProgress());
    node->postMessage(DeviceModeChangedMessage::create(42, 0));
    auto stops = observer->all<StopRecordMessage>(MessageType::StopRecord);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]->param2, Errors::InputModeChanged);
    EXPECT_FALSE(node->isCaptureInProgress());
    // The handler's signal may come more than once because of the repeat, so the last change is
    // checked and not their number.
    ASSERT_FALSE(formatChanges.all().empty());
    EXPECT_EQ(formatChanges.all().back(), (std::pair<long, unsigned>{42, 0}));
    // The repeat through the handler's signal comes back asynchronously with kind 0 and is
    // ignored: the pipeline stays as it is.
    node->flushMessageQueue();
    EXPECT_EQ(observer->count(MessageType::StopRecord), 1u);
}

// The first try fails in the input's preparation and the second succeeds on the same node, which
// shows that a failure leaves nothing behind that blocks the next take.
TEST_F(CaptureNode, AFailedPreparationOfADeckControlledStreamingCaptureIsReported)
{
    device = std::make_shared<FakeCardDevice>(DeviceInfo::Capture, DeviceInfo::StreamingEncoder);
    handler = std::make_shared<DeviceHandler>(device);
    std::vector<Errors::Error> aborts;
    handler->deckAbort.connect([&](Errors::Error e) { aborts.push_back(e); });
    ClipFormat f = cardFormat();
    f.container = ClipFormat::MP4;
    f.image.type = ImageFormat::H264;
    f.audio.type = AudioFormat::AAC;
    bind(f);
    device->input.prepareResult = Errors::DeviceNoAnswer;
    handler->captureStarting(makeClip(f), CaptureParameters(), false);
    EXPECT_FALSE(node->isCaptureInProgress()); // not armed
    // One report, with the input's own error passed on unchanged.
    EXPECT_EQ(aborts, std::vector<Errors::Error>{Errors::DeviceNoAnswer});
    device->input.prepareResult = 0;
    const size_t restarts = observer->count(MessageType::ContinuePlayback);
    handler->captureStarting(makeClip(f), CaptureParameters(), false);
    EXPECT_TRUE(node->isCaptureInProgress());
    EXPECT_EQ(observer->count(MessageType::ContinuePlayback), restarts + 1); // the stream restarted for it
}

// The test sends no start or stop for the controlled take: the node finds both points by the
// timecodes of the frames. Every frame is given the same base timecode and counts on from it by
// its number.
TEST_F(CaptureNode, TimecodeControlledCapture)
{
    using Vyn::Util::CTimeCode;
    // Frame 0 is 09:59:59:27, frames 1 and 2 are :28 and :29, so frame 3 is 10:00:00:00. Frame 4
    // is already 10:00:00:01, past the in point, which is how the second case misses it.
    const CTimeCode start = CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 9, 59, 59, 27);
    struct Case {
        const char* name;
        int64_t firstFrame; // frames after 09:59:59:27
        Errors::Error stopError;
        int64_t firstWritten, lastWritten; // -1: none
    };
    // In point 10:00:00:00 is frame 3, out point 10:00:00:10 frame 13.
    const std::vector<Case> cases{
        {"in and out points", 0, Errors::NoError, 3, 13},
        {"missed in point", 4, Errors::TimecodeControl, -1, -1},
    };
    bind();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer->refuse = 0;
        // A take before, so that the frames ahead of this start carry a generation of their own.
        handler->startRecord(makeClip(cardFormat()), false);
        handler->stopRecord(0);
        // Clears the writing flag of the take before; until then the node would not be ready to
        // record.
        node->postMessage(RecordFinishedMessage::create({}, 0));
        const size_t stops0 = count(MessageType::StopRecord);
        CaptureParameters p;
        p.inPoint = CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 10, 0, 0, 0);
        p.outPoint = CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 10, 0, 0, 10);
        handler->captureStarting(makeClip(cardFormat()), p, false);
        handler->captureSerialTimecodeValid();
        uint32_t g = 0;
        const size_t starts0 = count(MessageType::StartRecord);
        // Ends when the node stops the capture by itself. The limit of 20 keeps a capture that
        // does not end from looping forever; the count of stops below then fails.
        for (int64_t n = c.firstFrame; n < 20 && node->isCaptureInProgress(); ++n) {
            deliver(n, false, start);
            auto s = observer->all<StartRecordMessage>(MessageType::StartRecord);
            // Stays zero if no start came, and the search below then finds no frame.
            if (s.size() > starts0)
                g = s.back()->param1;
        }
        ASSERT_EQ(count(MessageType::StopRecord) - stops0, 1u);
        auto stop = observer->all<StopRecordMessage>(MessageType::StopRecord).back();
        EXPECT_EQ(stop->param2, c.stopError);
        node->postMessage(RecordFinishedMessage::create({}, 0));
        // The end marker of the stop's generation follows every frame queued before it.
        const uint32_t stopGeneration = stop->param1;
        // Packets arrive on another thread and may lag behind the stop. Once its end marker is
        // there, the frames of the take are there too and can be counted.
        ASSERT_TRUE(mediatest::waitUntil([&] {
            for (auto& v : packets(MediaData::video))
                if (v->dataStore().empty() && v->generation == stopGeneration)
                    return true;
            return false;
        }));
        int64_t first = -1, last = -1;
        for (auto& v : packets(MediaData::video)) {
            // Leaves out the frames before the in point, those of the earlier takes and the empty
            // end markers, which have no data to read a time from.
            if (g == 0 || v->generation != g || v->dataStore().empty())
                continue;
            // Back from time to frame number: 13013 / 1001 is frame 13.
            const int64_t n = v->data(0).time.value / 1001;
            if (first < 0)
                first = n;
            last = n;
        }
        // Both points belong to the take, so frames 3 to 13 make eleven.
        EXPECT_EQ(first, c.firstWritten);
        EXPECT_EQ(last, c.lastWritten);
    }
}

// The driver thread delivers without a pause while this thread plays both the controller and the
// recorder, so starts and stops fall at arbitrary moments between and within deliveries.
TEST_F(CaptureNode, StartsAndStopsWhileFramesArrive)
{
    bind();
    std::atomic<bool> run{true};
    std::thread driver([&] {
        int64_t n = 0;
        while (run)
            deliver(n++, n % 3 != 0);
    });
    for (int i = 0; i < 20; ++i) {
        handler->startRecord(makeClip(cardFormat()), false);
        node->postMessage(MessageType::RecordStarted);
        handler->stopRecord(0);
        node->postMessage(RecordFinishedMessage::create({}, 0));
        // After a finished take the node must be ready again or capturing; anything else would
        // mean a flag left over from the race.
        EXPECT_TRUE(canRecord() || node->isCapturing());
    }
    run = false;
    // Joined before the counts and before TearDown, because deliver uses the device and the node.
    driver.join();
    // Exactly twenty of each: a start that found the flags of the last take still set would have
    // been ignored and be missing here.
    EXPECT_EQ(count(MessageType::StartRecord), 20u);
    EXPECT_EQ(count(MessageType::StopRecord), 20u);
}

} // namespace
