// The capture worker's state table against a scripted capture node and injected record
// notifications: each transition reported once, requests in the wrong state ignored, the
// bounded waiting states. Also the pipeline state node's signals and the streaming sink's pacing.
#include "MediaLibWorker.h"
#include "PipelineStateNode.h"
#include "StreamingAVSinkNode.h"

#include "Device.h"
#include "DeviceHandler.h"
#include "MediaLibEntry.h"
#include "MediaMetaData.h"
#include "MediaNode.h"
#include "MediaPacket.h"

#include "Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

using namespace MediaLib;
using namespace MediaLib::Messaging;
using testsupport::waitUntil;

namespace {

// A capture node whose answers the test sets.
class ScriptedNode : public MediaNode {
public:
    ScriptedNode() : MediaNode(3) {}
    // The scripted node knows one status: it says yes to Stopped once the test has set the flag,
    // and no to every other question. With the flag left false, the worker's Stopping state can
    // end by its wait limit and in no other way these tests offer.
    bool checkStatus(Status s) override { return s == Stopped && stopped.load(); }
    // Counts the messages that the tests assert on and lets the rest pass. The result is false for
    // handled and unhandled types alike, so the return value tells a sender nothing about whether
    // the node acted.
    bool processMessage(std::shared_ptr<Message> m) override
    {
        switch (m->type) {
        case MessageType::Activate:
            ++activations;
            break;
        case MessageType::Disable:
            ++disables;
            break;
        case MessageType::SetTimeLine:
            ++timelines;
            break;
        case MessageType::CanRecord:
            // The answer travels back inside the message itself, so the sender has to read param
            // after the node has processed it. The static cast relies on CanRecord being sent as a
            // CanRecordMessage.
            static_cast<CanRecordMessage*>(m.get())->param = canRecord.load();
            break;
        default:
            break;
        }
        return false;
    }
    // Atomic because the test's thread sets and reads these while messages may be handled on
    // another thread.
    std::atomic<bool> canRecord{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> activations{0}, disables{0}, timelines{0};
};

// Stands in for hardware so that a DeviceHandler can be built for startRecord. It offers no input,
// output or deck control, accepts every mode and reports success from enable, so no recording in
// these tests is held up by the device.
class NullDevice final : public Device {
public:
    DeviceInput* getInput() override { return nullptr; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return nullptr; }
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return 0; }
    bool checkMode(const ClipFormat&, bool) override { return true; }
    Errors::Error enable(const ClipFormat&, bool) override { return 0; }
    bool isActive() override { return true; }
    bool disable() override { return true; }
    bool isSameDevice(void*) override { return false; }
};

ClipFormat format2997()
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    // Each frame lasts 1001/30000 s, which gives 30000/1001, about 29.97 frames per second.
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = 320;
    f.image.height = 240;
    f.image.fieldOrder = 1;
    return f;
}

// Gives a recording what it needs to make its clip: the format, a folder and a name. Passing a
// null store in its place is how a test gets a clip that cannot be made.
std::shared_ptr<MetaDataStore> metadataFor(const ClipFormat& f)
{
    auto m = std::make_shared<MetaDataStore>();
    m->setFormat(f);
    m->setValue<std::wstring>(L"MediaLib:clipPath", L"/tmp");
    m->setValue<std::wstring>(L"MediaLib:clipName", L"worker");
    return m;
}

// Builds a fresh worker on a scripted node for each test and logs its state changes. The worker
// moves on timer ticks, so the tests request something, wait for the state to appear, and then
// play the part of the graph by setting the node's flags or calling the record notifications
// themselves.
class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        node = MediaNode::create<ScriptedNode>();
        worker = new MediaLibWorker(node, nullptr);
        // Long enough that no waiting state gives up while a test is still looking at it. The test
        // of the limit itself lowers it to 150 for the state it wants to expire.
        worker->setWaitLimit(60000);
        // Without a context object the lambda runs directly within the emit, so seen holds the
        // states in the order they were reported, including those too brief for a polling wait to
        // catch.
        QObject::connect(worker, &MediaLibWorker::stateChanged, [this](MediaLibState s) { seen.push_back(s); });
        handler = std::make_shared<DeviceHandler>(std::make_shared<NullDevice>());
    }
    void TearDown() override
    {
        // The worker goes first, because it was built on the node and sends it messages; the
        // node's hub is torn down once nothing drives it.
        delete worker;
        node->destroyHub();
    }
    // Drives Idle -> Capturing.
    void capture()
    {
        // canRecord is still false here on a fresh node, which holds the worker in Starting long
        // enough to be observed. Setting the flag afterwards is what lets it go on to Capturing.
        worker->startCapture(format2997());
        ASSERT_TRUE(waitUntil([&] { return worker->state() == Starting; }));
        node->canRecord = true;
        ASSERT_TRUE(waitUntil([&] { return worker->state() == Capturing; }));
    }
    void record()
    {
        // Drives Idle to Recording by way of capture(). The worker stays in RecordStarting until
        // the started notification is called by hand; that call changes the state before it
        // returns, so a plain comparison is enough and no wait is needed.
        capture();
        worker->startRecord(handler, metadataFor(format2997()));
        ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStarting; }));
        worker->onMediaLibRecordStarted();
        ASSERT_EQ(worker->state(), Recording) << "record-started moves on within the same call";
    }

    std::shared_ptr<ScriptedNode> node;
    MediaLibWorker* worker = nullptr;
    std::shared_ptr<DeviceHandler> handler;
    std::vector<MediaLibState> seen;
};

// One stopCapture during a recording has to unwind both levels: the recording ends first, then the
// capture. The worker waits in RecordStopping for the finished notification and in Stopping for
// the node to report Stopped, and the test releases each wait in turn.
TEST_F(WorkerTest, StopDuringRecordingPassesEveryStateOnceInOrder)
{
    record();
    // Drops the states of the lead-in, so that the comparison below covers the stop alone.
    seen.clear();
    worker->stopCapture();
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStopping; }));
    worker->onMediaLibRecordFinished();
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Stopping; }));
    node->stopped = true;
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Idle; }));
    // Capturing is passed on the way from RecordStopping to Stopping and is gone too quickly for a
    // wait to rely on, so the log of signals is what proves it was reported, and reported once.
    EXPECT_EQ(seen, (std::vector<MediaLibState>{RecordStopping, Capturing, Stopping, Idle}));
    ASSERT_TRUE(waitUntil([&] { return !worker->isTicking(); })) << "Idle with nothing requested stops the timer";
    EXPECT_EQ(node->activations.load(), 1);
    EXPECT_EQ(node->disables.load(), 1);
}

// Requests are noted at the call and carried out on a later tick. No events run between these two
// calls, so the first tick finds Idle requested in state Idle: there is nothing to report, and the
// node is not activated.
TEST_F(WorkerTest, StartThenStopBeforeTheFirstTickReportsNothing)
{
    worker->startCapture(format2997());
    worker->stopCapture();
    ASSERT_TRUE(waitUntil([&] { return !worker->isTicking(); }));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(node->activations.load(), 0);
}

TEST_F(WorkerTest, RequestsInTheWrongStateAreIgnored)
{
    worker->startRecord(handler, metadataFor(format2997())); // Idle
    // An ignored request leaves requestedState as it was, and that can be read straight after the
    // call. Looking at state() alone would not do, since it changes later, on a tick.
    EXPECT_EQ(worker->requestedState(), Idle);
    worker->startCapture(format2997());
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Starting; }));
    worker->startRecord(handler, metadataFor(format2997())); // Starting
    // Capturing is the target that startCapture set, while the state itself is still Starting. The
    // refused startRecord must not raise that target to Recording, or a take would begin as soon
    // as capturing does.
    EXPECT_EQ(worker->requestedState(), Capturing);
    node->canRecord = true;
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Capturing; }));
    worker->stopRecord(); // not recording
    EXPECT_EQ(worker->requestedState(), Capturing);
    worker->startRecord(nullptr, metadataFor(format2997())); // no handler
    EXPECT_EQ(worker->requestedState(), Capturing);
    worker->startCapture(format2997()); // not Idle
    EXPECT_EQ(worker->requestedState(), Capturing);

    worker->startRecord(handler, metadataFor(format2997()));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStarting; }));
    worker->stopRecord(); // RecordStarting: ignored, the recording proceeds
    // The stop is not remembered for later either: the target stays Recording, so the take has to
    // be stopped again once it runs, as happens below.
    EXPECT_EQ(worker->requestedState(), Recording);
    worker->onMediaLibRecordStarted();
    EXPECT_EQ(worker->state(), Recording);
    worker->stopRecord();
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStopping; }));
    worker->onMediaLibRecordFinished();
    EXPECT_EQ(worker->state(), Capturing);
}

// With no metadata the worker gives the recording up before entering RecordStarting. The state
// stays Capturing throughout and no signal is sent; what falls back is the requested state.
TEST_F(WorkerTest, AClipThatCannotBeMadeFallsBackToCapturingSilently)
{
    capture();
    seen.clear();
    worker->startRecord(handler, nullptr); // no metadata: no clip
    ASSERT_TRUE(waitUntil([&] { return worker->requestedState() == Capturing; }));
    EXPECT_EQ(worker->state(), Capturing);
    EXPECT_TRUE(seen.empty());
}

// A finish that arrives in RecordStarting ends the attempt at once, within the call.
TEST_F(WorkerTest, ARecordingThatFinishesBeforeItStartedFallsBack)
{
    capture();
    worker->startRecord(handler, metadataFor(format2997()));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStarting; }));
    seen.clear();
    worker->onMediaLibRecordFinished();
    EXPECT_EQ(worker->state(), Capturing);
    // The target has to fall back along with the state. Left at Recording, it would ask for the
    // failed take again.
    EXPECT_EQ(worker->requestedState(), Capturing);
    EXPECT_EQ(seen, (std::vector<MediaLibState>{Capturing}));
    // The next recording runs as usual.
    worker->startRecord(handler, metadataFor(format2997()));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStarting; }));
    worker->onMediaLibRecordStarted();
    EXPECT_EQ(worker->state(), Recording);
}

TEST_F(WorkerTest, WaitingStatesEndAfterTheLimit)
{
    // Starting (the graph never can record) and RecordStarting and RecordStopping (a lost message).
    worker->setWaitLimit(150);
    // Records one entry for each wait that expires, carrying the state that was given up. The
    // node's canRecord and stopped flags are both false at this point, so neither Starting nor
    // Stopping can end normally.
    QSignalSpy timedOut(worker, &MediaLibWorker::waitTimedOut);
    worker->startCapture(format2997());
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Starting; }));
    // An expired Starting leads back to Idle, as no capture came about. The two recording waits
    // further down lead back to Capturing instead, since the capture under them is still running.
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Idle; }, 3000)) << "Starting";
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_EQ(timedOut.at(0).at(0).value<MediaLibState>(), Starting);

    // The limit is raised again for the steps that must succeed and lowered just before the state
    // under test; otherwise capture() could itself expire while it is being polled.
    worker->setWaitLimit(60000);
    capture();
    worker->setWaitLimit(150);
    worker->startRecord(handler, metadataFor(format2997()));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStarting; }));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Capturing; }, 3000)) << "RecordStarting";
    EXPECT_EQ(timedOut.last().at(0).value<MediaLibState>(), RecordStarting);

    worker->setWaitLimit(60000);
    worker->startRecord(handler, metadataFor(format2997()));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStarting; }));
    worker->onMediaLibRecordStarted();
    worker->setWaitLimit(150);
    worker->stopRecord();
    ASSERT_TRUE(waitUntil([&] { return worker->state() == RecordStopping; }));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Capturing; }, 3000)) << "RecordStopping";
    EXPECT_EQ(timedOut.last().at(0).value<MediaLibState>(), RecordStopping);

    // The limit is still 150 and the node does not report Stopped, so Stopping ends by the limit
    // too and the worker reaches Idle regardless.
    worker->stopCapture();
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Stopping; }));
    ASSERT_TRUE(waitUntil([&] { return worker->state() == Idle; }, 3000)) << "Stopping";
    EXPECT_EQ(timedOut.last().at(0).value<MediaLibState>(), Stopping);
    EXPECT_EQ(timedOut.size(), 4);
}

// ---- pipeline state node

TEST(PipelineStateNodeTest, MessagesBecomeTheirSignals)
{
    // Sends each message twice, once by a direct call and once through the hub, so each of the
    // four signals must arrive exactly twice. WriteFailed and Play are sent along to show that
    // they raise none of the four.
    auto node = MediaNode::create<PipelineStateNode>();
    QSignalSpy started(node.get(), &PipelineStateNode::recordStarted);
    QSignalSpy finished(node.get(), &PipelineStateNode::recordFinished);
    QSignalSpy dropped(node.get(), &PipelineStateNode::frameDropped);
    QSignalSpy full(node.get(), &PipelineStateNode::diskFull);
    const struct {
        MessageType type;
        QSignalSpy* spy;
    } rows[] = {{MessageType::RecordStarted, &started},
                {MessageType::RecordFinished, &finished},
                {MessageType::FrameDropped, &dropped},
                {MessageType::DiskFull, &full},
                {MessageType::WriteFailed, nullptr},
                {MessageType::Play, nullptr}};
    for (const auto& r : rows) {
        auto m = std::make_shared<Message>(r.type);
        EXPECT_FALSE(node->processMessage(m)) << messageTypeName(r.type);
        node->postMessage(r.type); // through the hub's thread as well
    }
    for (QSignalSpy* s : {&started, &finished, &dropped, &full})
        EXPECT_TRUE(waitUntil([&] { return s->size() == 2; })) << s->signal().constData();
    // The waits above end as soon as the second signal is in. This pause gives a surplus one time
    // to turn up before the counts are compared again.
    testsupport::settle(50);
    for (QSignalSpy* s : {&started, &finished, &dropped, &full})
        EXPECT_EQ(s->size(), 2);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0) << "a bare message carries no error";
    // The take's error comes with its end.
    node->processMessage(MediaLib::Messaging::RecordFinishedMessage::create({}, MediaLib::Errors::DiskFull));
    // Two finishes came from the loop, so this is the third, at index 2. It was a direct call, so
    // the signal is already there.
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(finished.at(2).at(0).toInt(), int(MediaLib::Errors::DiskFull));
    node->destroyHub();
}

// ---- streaming sink

std::shared_ptr<MediaPacket> videoPacket(long long value, long long scale, long long duration)
{
    auto p = MediaPacket::create(1, 0, MediaData::video, MediaPacket::MetaData());
    MediaData& d = p->insertDataStream(0, MediaTime(value, scale));
    d.setProperty(MediaData::video);
    // The duration counts in units of the packet's time scale: 40 at scale 1000 is 40 ms, or 25
    // fps, and 3600 at scale 90000 is 40 ms as well.
    d.sampleLength = duration;
    return p;
}

class SinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = MediaNode::create<StreamingAVSinkNode>();
        // Keeps the bare value of each time and drops its scale, so the expected lists are written
        // in the units of the packets that were sent.
        QObject::connect(sink.get(), &StreamingAVSinkNode::frameFromStreaming,
                         [this](MediaTime t) { emitted.push_back(t.value); });
    }
    void TearDown() override { sink->destroyHub(); }
    std::shared_ptr<StreamingAVSinkNode> sink;
    std::vector<long long> emitted;
};

TEST_F(SinkTest, AudioOnlyPacketsNeverStartTheTicker)
{
    auto p = MediaPacket::create(1, 0, MediaData::audio, MediaPacket::MetaData());
    p->insertDataStream(0, MediaTime(0, 48000)).setProperty(MediaData::audio);
    sink->newPacket(p);
    // The ticker is started through the event loop rather than within newPacket, so a wrong start
    // would need a moment to show.
    testsupport::settle(50);
    EXPECT_FALSE(sink->isTicking());
    EXPECT_EQ(sink->queuedTimes(), 0);
}

TEST_F(SinkTest, PacesAtTheFramePeriodAndTrimsTheQueue)
{
    // 15 times of 25 fps arrive at once (a stalled main thread): the first tick hands out 5.
    for (int i = 0; i < 15; ++i)
        sink->newPacket(videoPacket(i * 40, 1000, 40));
    ASSERT_TRUE(waitUntil([&] { return sink->isTicking(); }));
    EXPECT_EQ(sink->tickInterval(), 40);
    // Called by hand, so the result does not hang on when the real timer fires. Of the 15 queued
    // times the first five, 0 to 160, go out in one tick, and the ten from 200 on stay, which is
    // exactly the limit.
    sink->onTimerTick();
    EXPECT_EQ(emitted, (std::vector<long long>{0, 40, 80, 120, 160}));
    EXPECT_EQ(sink->queuedTimes(), StreamingAVSinkNode::kQueueLimit);
    sink->onStateChanged(Capturing);
    EXPECT_TRUE(sink->isTicking()) << "only Idle stops the ticker";
    sink->onStateChanged(Idle);
    EXPECT_FALSE(sink->isTicking());
}

TEST_F(SinkTest, ANewTimeScaleOrASmallerTimeRestarts)
{
    for (int i = 0; i < 5; ++i)
        sink->newPacket(videoPacket(1000 + i * 40, 1000, 40));
    ASSERT_TRUE(waitUntil([&] { return sink->isTicking(); }));
    EXPECT_EQ(sink->queuedTimes(), 5);
    // A new generation starts from a smaller time at 50 fps.
    sink->newPacket(videoPacket(0, 1000, 20));
    // Time 0 is smaller than the last queued 1160, so the five old times are dropped and the new
    // one stands alone. This happens within newPacket, while the new interval is taken over later,
    // hence the wait that follows.
    EXPECT_EQ(sink->queuedTimes(), 1);
    ASSERT_TRUE(waitUntil([&] { return sink->tickInterval() == 20; }));
    // A new time scale.
    sink->newPacket(videoPacket(100, 1000, 20));
    sink->newPacket(videoPacket(3600, 90000, 3600));
    // As a bare number 3600 is larger than 100, so it is the change of scale from 1000 to 90000
    // that has to empty the queue.
    EXPECT_EQ(sink->queuedTimes(), 1);
    // Ticks may have run during the waits above and handed out earlier times.
    emitted.clear();
    sink->onTimerTick();
    EXPECT_EQ(emitted, (std::vector<long long>{3600}));
}

} // namespace

int main(int argc, char** argv)
{
    // The worker's and the sink's timers need an application object and its event loop, and the
    // library is initialized before any test makes a node, hence a main of its own.
    QCoreApplication app(argc, argv);
    MediaLib::initialize(nullptr, nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
