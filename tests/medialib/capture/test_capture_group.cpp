// The capture group's hub under a running capture: a recorder that the H.265 input links on its
// driver thread joins the capture node's hub while that hub's queue thread is held with reports
// waiting (nothing lost, no new hub, generations continue through a recording made meanwhile);
// and a disk that fills under the video and the audio of a take at once (the video written on
// the recorder's worker, the audio on a chain's worker) ends the take instead of locking the
// group. Both are staged with latches in a group member and in the writers' free-space query.
#include "CardFakes.h"
#include "FileWriter.h"
#include "MediaHub.h"
#include "MediaMetaData.h"
#include "MediaThreads.h"
#include "MediaTimeLine.h"
#include "PlexaDeviceInput.h"
#include "PlxCaptureImp.h"
#include "ProcessNode.h"
#include "Recorder.h"
#include "Transcoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace capturetest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

// A member of the group that passes packets on and logs every message. Armed, it parks the
// thread that delivers the first message of one type until released, and holds video packets
// (on the thread that hands them over) until let through.
class Gate : public MediaNode {
public:
    Gate() : MediaNode(3) {}
    bool checkStatus(Status) override { return true; }

    void newPacket(std::shared_ptr<MediaPacket> packet) override
    {
        if (packet && (packet->flags & MediaData::video)) {
            std::unique_lock<std::mutex> g(mLock);
            mSignal.wait(g, [&] { return !mHoldVideo; });
        }
        MediaNode::newPacket(std::move(packet));
    }
    bool processMessage(MessagePtr m) override
    {
        std::unique_lock<std::mutex> g(mLock);
        mMessages.push_back(m);
        if (m->type == mParkOn && !mParked) {
            mParked = true;
            mSignal.notify_all();
            mSignal.wait(g, [&] { return mReleased; });
        }
        mSignal.notify_all();
        return false;
    }

    void parkOn(MessageType t)
    {
        std::lock_guard<std::mutex> g(mLock);
        mParkOn = t;
        mParked = mReleased = false;
    }
    bool waitParked(std::chrono::milliseconds deadline = kDeadline)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] { return mParked; });
    }
    bool parked()
    {
        std::lock_guard<std::mutex> g(mLock);
        return mParked;
    }
    void release()
    {
        std::lock_guard<std::mutex> g(mLock);
        mReleased = true;
        mSignal.notify_all();
    }
    void holdVideo(bool hold)
    {
        std::lock_guard<std::mutex> g(mLock);
        mHoldVideo = hold;
        mSignal.notify_all();
    }
    // Stops parking and holding for good (teardown).
    void open()
    {
        std::lock_guard<std::mutex> g(mLock);
        mParkOn = MessageType(0);
        mReleased = true;
        mHoldVideo = false;
        mSignal.notify_all();
    }
    bool waitFor(MessageType t, size_t n, std::chrono::milliseconds deadline = kDeadline)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] { return countLocked(t) >= n; });
    }
    std::vector<MessagePtr> messages()
    {
        std::lock_guard<std::mutex> g(mLock);
        return mMessages;
    }
    // The types of the messages after the first of a type, among the types given.
    std::vector<MessageType> after(MessageType first, const std::vector<MessageType>& types)
    {
        std::vector<MessageType> out;
        bool seen = false;
        for (const MessagePtr& m : messages()) {
            if (!seen) {
                seen = m->type == first;
                continue;
            }
            if (std::find(types.begin(), types.end(), m->type) != types.end())
                out.push_back(m->type);
        }
        return out;
    }
    template <typename Form>
    std::vector<Form*> all(MessageType t)
    {
        std::vector<Form*> out;
        for (const MessagePtr& m : messages())
            if (m->type == t)
                out.push_back(static_cast<Form*>(m.get()));
        return out;
    }

private:
    size_t countLocked(MessageType t) const
    {
        size_t n = 0;
        for (const MessagePtr& m : mMessages)
            n += m->type == t;
        return n;
    }

    std::mutex mLock;
    std::condition_variable mSignal;
    std::vector<MessagePtr> mMessages;
    MessageType mParkOn = MessageType(0);
    bool mParked = false;
    bool mReleased = false;
    bool mHoldVideo = false;
};

// A file writer that keeps nothing and counts what it is given.
struct WriterLog {
    std::mutex lock;
    std::condition_variable signal;
    int video = 0, audio = 0, closes = 0;
    template <typename P>
    bool waitUntil(P done, std::chrono::milliseconds deadline = kDeadline)
    {
        std::unique_lock<std::mutex> g(lock);
        return signal.wait_for(g, deadline, [&] { return done(*this); });
    }
};

class CountingWriter : public FileWriter {
public:
    CountingWriter(const ClipFormat& f, std::shared_ptr<WriterLog> log) : FileWriter(f), mLog(std::move(log)) {}
    Errors::Error writePacket(MediaData& data) override
    {
        std::lock_guard<std::mutex> g(mLog->lock);
        ++(data.isAudio() ? mLog->audio : mLog->video);
        mLog->signal.notify_all();
        return Errors::NoError;
    }
    std::vector<ImageFormat> getImageFormats() override { return {}; }

protected:
    Errors::Error onOpen() override
    {
        mOpened = true;
        return Errors::NoError;
    }
    Errors::Error onClose() override
    {
        mOpened = false;
        std::lock_guard<std::mutex> g(mLog->lock);
        ++mLog->closes;
        mLog->signal.notify_all();
        return Errors::NoError;
    }
    bool isOpened() override { return mOpened; }

private:
    std::shared_ptr<WriterLog> mLog;
    bool mOpened = false;
};

// One audio worker that passes packets on unchanged: an encoder chain with a thread of its own.
class AudioRelay : public ProcessNode {
public:
    AudioRelay() { initThreads(); }
    ~AudioRelay() override { stopThreads(); }
    Errors::Error processVideo(PacketPtr) override { return Errors::NoError; }
    Errors::Error processAudio(PacketPtr) override { return Errors::NoError; }
    int getThreadCountVideo() override { return 0; }
    int getThreadCountAudio() override { return 1; }
};

// A card input with the hardware H.265 encoder: any format, a codec description of a few bytes.
class EncoderCardInput final : public DeviceInput {
public:
    Errors::Error setDelegate(DeviceInputDelegate* d) override
    {
        std::lock_guard<std::mutex> g(lock);
        delegate = d;
        return 0;
    }
    bool isActive() override { return enabled; }
    void disable() override { enabled = false; }
    Errors::Error enable(const ClipFormat& f) override
    {
        format = f;
        enabled = true;
        return 0;
    }
    bool checkMode(const ClipFormat& f) override { return enabled && f == format; }
    Errors::Error startStreams() override { return 0; }
    Errors::Error stopStreams() override { return 0; }
    Errors::Error flushStreams() override { return 0; }
    Errors::Error prepareForCapture() override { return 0; }
    bool isStreaming() override { return enabled; }
    void setCaptureConfig(CaptureConfig&) override {}
    Errors::Error getCodecDescriptor(GenericCodecDescriptor& d) override
    {
        static const uint8_t bytes[] = {1, 1, 0x60, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 0x5D, 0xF0, 0, 0xFC, 0xFD, 0xF8,
                                        0xF8, 0, 0, 0x0F, 0};
        d.kind = 0;
        d.data = MallocBuffer::alloc(sizeof bytes);
        std::memcpy(d.data->data, bytes, sizeof bytes);
        return 0;
    }
    DeviceInputDelegate* currentDelegate()
    {
        std::lock_guard<std::mutex> g(lock);
        return delegate;
    }
    std::mutex lock;
    DeviceInputDelegate* delegate = nullptr;
    std::atomic<bool> enabled{false};
    ClipFormat format;
};

class EncoderCardDevice final : public Device {
public:
    EncoderCardDevice()
    {
        mDeviceInfo.id = 77;
        mDeviceInfo.type = DeviceInfo::PlexaCard;
        mDeviceInfo.features = DeviceInfo::Capture | DeviceInfo::EncoderInput;
        mDeviceInfo.name = "Fake encoder card";
    }
    DeviceInput* getInput() override { return &input; }
    DeviceOutput* getOutput() override { return nullptr; }
    DeckControl* getDeckControl() override { return nullptr; }
    uint32_t getState(DeviceInfo::DeviceFeatures) override { return 0; }
    bool checkMode(const ClipFormat& f, bool output) override { return !output && input.checkMode(f); }
    Errors::Error enable(const ClipFormat& f, bool output) override
    {
        return output ? Errors::GeneralFailure : input.enable(f);
    }
    bool isActive() override { return input.isActive(); }
    bool disable() override
    {
        input.disable();
        return true;
    }
    bool isSameDevice(void*) override { return false; }
    EncoderCardInput input;
};

ClipFormat format(uint32_t container, ImageFormat::Formats type, uint32_t width, uint32_t height)
{
    ClipFormat f;
    f.container = container;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = type;
    f.image.width = width;
    f.image.height = height;
    f.image.fieldOrder = 1;
    return f;
}

// Runs a driver's deliveries on a thread of its own; done tells whether they all returned.
class DriverThread {
public:
    explicit DriverThread(std::function<void()> work)
        : mThread([this, w = std::move(work)] {
              w();
              std::lock_guard<std::mutex> g(mLock);
              mDone = true;
              mSignal.notify_all();
          })
    {
    }
    ~DriverThread() { mThread.join(); }
    bool waitDone(std::chrono::milliseconds deadline = kDeadline)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] { return mDone; });
    }

private:
    std::mutex mLock;
    std::condition_variable mSignal;
    bool mDone = false;
    std::thread mThread;
};

class CaptureGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        threadsBefore = Vyn::Core::liveMediaThreads();
        setDeviceSleeper([](int) {});
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/capture-group-XXXXXX";
        ASSERT_NE(mkdtemp(&name[0]), nullptr);
        folder = name;
        log = std::make_shared<WriterLog>();
        FileWriter::setVolumeQuery([this](const std::string&, uint64_t& available) {
            ++queries;
            available = full ? 0 : uint64_t(1) << 40;
            if (full && gate && gate->parked())
                gate->release(); // the second report of the full disk is on its way
            return 0;
        });
        previousEncoder = Transcoding::setEncoderBuilder(
            [this](const std::shared_ptr<FileWriter>&, const ClipFormat& source, const ClipFormat&, MediaNodePtr& first,
                   MediaNodePtr& last) {
                if (audioChain && source.image.type == ImageFormat::NoImage) {
                    first = last = MediaNode::create<AudioRelay>();
                }
                return Errors::Error(0);
            });
        previousDecoder = Transcoding::setDecoderBuilder(
            [](const std::shared_ptr<Clip>&, const TFormatList<ImageFormat>&, const TFormatList<AudioFormat>&,
               MediaNodePtr&, MediaNodePtr&) { return Errors::Error(0); });
    }
    void TearDown() override
    {
        if (gate)
            gate->open();
        if (node)
            node->destroyHub();
        node.reset();
        gate.reset();
        recorder.reset();
        handler.reset();
        Transcoding::setEncoderBuilder(previousEncoder);
        Transcoding::setDecoderBuilder(previousDecoder);
        FileWriter::setVolumeQuery(nullptr);
        for (uint32_t c : registered)
            FileWriter::registerWriter(c, nullptr);
        setDeviceSleeper(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        // Packets over driver memory may still be let go by media threads that are ending.
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
        EXPECT_EQ(liveFakes().load(), 0) << "driver objects still referenced";
    }

    void registerCountingWriter(uint32_t container)
    {
        std::shared_ptr<WriterLog> l = log;
        FileWriter::registerWriter(container, [l](const ClipFormat& f, std::shared_ptr<BufferPool>,
                                                  std::shared_ptr<FileWriter>& out) -> Errors::Error {
            out = std::make_shared<CountingWriter>(f, l);
            return Errors::NoError;
        });
        registered.push_back(container);
    }
    void bind(const std::shared_ptr<Device>& device, const ClipFormat& f)
    {
        handler = std::make_shared<DeviceHandler>(device);
        handler->clipWritingStarted.connect([this] { ++writingStarted; });
        handler->clipWritingFinished.connect([this](Errors::Error) { ++writingFinished; });
        node = MediaNode::create<PlxCaptureImp>();
        gate = MediaNode::create<Gate>();
        node->setOutputNode(gate);
        node->postMessage(SetDevicesMessage::create(handler, nullptr));
        node->postMessage(SetTimeLineMessage::create(TimeLine::create(f)));
        node->postMessage(MessageType::Activate);
    }
    std::shared_ptr<Clip> makeClip(const std::wstring& name, uint32_t container)
    {
        auto store = std::make_shared<MetaDataStore>();
        store->setFormat(node->getActiveFormat());
        store->setValue<std::wstring>(L"MediaLib:clipPath", std::wstring(folder.begin(), folder.end()));
        store->setValue<std::wstring>(L"MediaLib:clipName", name);
        store->setValue<unsigned>(L"MediaLib:videoContainer", container);
        std::shared_ptr<Clip> clip;
        Clip::create(store, clip);
        return clip;
    }
    bool canRecordNow()
    {
        auto m = std::make_shared<CanRecordMessage>(false);
        node->postMessage(m);
        return m->param;
    }
    // The next generation number of the group's hub.
    uint32_t stamp()
    {
        MessagePtr m = NewGenerationMessage::create(0u, false);
        node->postMessage(m);
        return static_cast<NewGenerationMessage*>(m.get())->param1;
    }

    int threadsBefore = 0;
    std::string folder;
    std::shared_ptr<WriterLog> log;
    std::atomic<bool> full{false};
    std::atomic<int> queries{0}; // of the free space: one at the opening, one per encoded packet
    bool audioChain = false;
    Transcoding::EncoderBuilder previousEncoder;
    Transcoding::DecoderBuilder previousDecoder;
    std::vector<uint32_t> registered;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxCaptureImp> node;
    std::shared_ptr<Gate> gate;
    std::shared_ptr<MediaNode> recorder;
    std::atomic<int> writingStarted{0}, writingFinished{0};
};

TEST_F(CaptureGroup, ARecorderLinkedOnTheDriverThreadJoinsTheCaptureHubWhileItsQueueWaits)
{
    auto device = std::make_shared<EncoderCardDevice>();
    registerCountingWriter(ClipFormat::MP4);
    bind(device, format(ClipFormat::MP4, ImageFormat::HEVC, 320, 240));
    ASSERT_TRUE(node->isActiveDevicePlexaEncoder());
    const std::shared_ptr<MediaHub> hub = node->getHub();
    const uint32_t before = stamp();

    // The queue thread is held in the gate; reports of an earlier take wait behind it.
    gate->parkOn(MessageType::FrameRedisplay);
    node->postMessageAsync(MessageType::FrameRedisplay);
    ASSERT_TRUE(gate->waitParked());
    node->postMessageAsync(FrameDroppedMessage::create(-1.0));
    node->postMessageAsync(MessageType::RecordStarted);
    node->postMessageAsync(RecordFinishedMessage::create(std::vector<ClipPtr>{}, Errors::Error(0)));

    // The first whole key picture makes the codec ready: the node builds its recorder and links
    // it on the driver thread, under its capture lock.
    DeviceInputDelegate* d = device->input.currentDelegate();
    ASSERT_TRUE(d);
    auto picture = [d](int64_t i, std::vector<unsigned> types) {
        for (unsigned t : types) {
            Ref<FakeH265> n(new FakeH265(hevcUnit(t), i * 4004));
            d->plexaVideoPacketArrived(n.get());
        }
    };
    {
        DriverThread driver([&] {
            picture(0, {32, 33, 34, 19});
            picture(1, {35});
        });
        const bool linked = driver.waitDone();
        if (!linked)
            gate->release(); // the link waits for the held queue thread: let it end
        EXPECT_TRUE(linked) << "linking the recorder waited for the capture group's queue thread";
        ASSERT_TRUE(driver.waitDone());
    }
    ASSERT_TRUE(node->encoder().codecReady);
    recorder = node->encoder().recorderNode;
    ASSERT_TRUE(recorder);

    // No new hub: the recorder came into the capture node's, after its members.
    EXPECT_EQ(node->getHub().get(), hub.get());
    EXPECT_EQ(gate->getHub().get(), hub.get());
    EXPECT_EQ(recorder->getHub().get(), hub.get());
    const std::vector<std::shared_ptr<MediaHubElement>> members = hub->members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], node);
    EXPECT_EQ(members[1], gate);
    EXPECT_EQ(members[2], recorder);
    EXPECT_EQ(stamp(), before + 1) << "the generation counter started again";

    // A take recorded through it while the queue is still held.
    ASSERT_TRUE(canRecordNow());
    // Armed; the writing starts at the next picture, on the driver thread.
    handler->startRecord(makeClip(L"take", ClipFormat::MP4), false);
    ASSERT_TRUE(node->isCaptureInProgress());
    {
        DriverThread driver([&] {
            for (int64_t i = 2; i < 32; ++i) {
                picture(i, {i % 10 == 2 ? 19u : 1u});
                picture(i, {35});
                Ref<FakeEncoderAudio> a(new FakeEncoderAudio(std::vector<uint8_t>(1601 * 16 * 4, 3), i * 1601));
                d->plexaAudioPacketArrived(a.get());
            }
        });
        ASSERT_TRUE(driver.waitDone());
    }
    ASSERT_TRUE(node->isCaptureInProgressWriting());
    EXPECT_EQ(node->getGeneration(), before + 2);
    handler->stopRecord(0);
    ASSERT_TRUE(log->waitUntil([](WriterLog& l) { return l.closes == 1; }));
    EXPECT_GT(log->video, 0);

    // Released: the reports held in the queue and the take's own arrive, in order.
    gate->release();
    ASSERT_TRUE(gate->waitFor(MessageType::RecordFinished, 2)); // the take's, posted after its close
    node->flushMessageQueue();
    const std::vector<MessageType> reports{MessageType::FrameDropped, MessageType::RecordStarted,
                                           MessageType::RecordFinished};
    EXPECT_EQ(gate->after(MessageType::FrameRedisplay, reports),
              (std::vector<MessageType>{MessageType::FrameDropped, MessageType::RecordStarted,
                                        MessageType::RecordFinished, MessageType::RecordStarted,
                                        MessageType::RecordFinished}));
    EXPECT_EQ(writingStarted.load(), 2);
    EXPECT_EQ(writingFinished.load(), 2);
    auto starts = gate->all<StartRecordMessage>(MessageType::StartRecord);
    auto stops = gate->all<StopRecordMessage>(MessageType::StopRecord);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(starts[0]->param1, before + 2);
    EXPECT_EQ(starts[0]->param3, Errors::Error(0));
    EXPECT_EQ(stops[0]->param1, before + 3);
    auto finished = gate->all<RecordFinishedMessage>(MessageType::RecordFinished);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1]->param2, Errors::Error(0));
    EXPECT_EQ(finished[1]->param1.size(), 1u);
    EXPECT_EQ(node->getHub().get(), hub.get());
}

TEST_F(CaptureGroup, ADiskThatFillsUnderTheVideoAndTheAudioAtOnceEndsTheTake)
{
    auto device = std::make_shared<FakeCardDevice>();
    registerCountingWriter(ClipFormat::MOV);
    audioChain = true; // the card's audio goes through a chain with its own worker, the video not
    bind(device, format(ClipFormat::MOV, ImageFormat::YUV8Bit, 64, 16));
    recorder = createRecorder();
    gate->setOutputNode(recorder);
    ASSERT_TRUE(canRecordNow());
    handler->startRecord(makeClip(L"full", ClipFormat::MOV), false);
    ASSERT_TRUE(node->isCaptureInProgressWriting());
    ASSERT_TRUE(gate->waitFor(MessageType::RecordStarted, 1));
    const int opened = queries;

    DeviceInputDelegate* d = device->input.currentDelegate();
    ASSERT_TRUE(d);
    auto deliver = [d](int64_t n) {
        Ref<FakeFrame> frame(new FakeFrame(64, 16, n, Vyn::Util::CTimeCode(), k2vuy));
        Ref<FakeAudioIn> audio(new FakeAudioIn(uint64_t(n) * 1602, 1602));
        d->plexaVideoInputFrameArrived(frame.get(), audio.get());
    };
    for (int64_t n = 0; n < 4; ++n)
        deliver(n);
    // Every video written and every audio packet back from the chain (queued for the next write).
    ASSERT_TRUE(log->waitUntil([](WriterLog& l) { return l.video == 4; }));
    ASSERT_TRUE(mediatest::waitUntil([&] { return queries == opened + 8; })) << queries - opened;

    // The disk fills. The audio meets it first on the chain's worker: the capture node stops
    // under its capture lock, parked in the gate at the stop's new generation. Then the video
    // meets it on the recorder's worker, while the capture lock is still held.
    gate->holdVideo(true);
    gate->parkOn(MessageType::NewGeneration);
    full = true;
    DriverThread driver([&] { deliver(4); });
    if (!gate->waitParked()) {
        gate->open();
        FAIL() << "the audio's report of the full disk did not stop the capture";
    }
    gate->holdVideo(false);

    if (!gate->waitFor(MessageType::RecordFinished, 1)) {
        // A group locked against itself cannot be taken down: end the program with the failure.
        std::fprintf(stderr, "the take never finished: the capture group is deadlocked\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    auto finished = gate->all<RecordFinishedMessage>(MessageType::RecordFinished);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->param2, Errors::DiskFull);
    auto stops = gate->all<StopRecordMessage>(MessageType::StopRecord);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]->param2, Errors::DiskFull);
    EXPECT_TRUE(gate->waitFor(MessageType::DiskFull, 2)) << "the video's report also arrives";
    EXPECT_FALSE(node->isCapturing());
    EXPECT_EQ(log->closes, 1);
}

} // namespace
