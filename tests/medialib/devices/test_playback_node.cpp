// The playback node against the simulated card's output: packets from the test play out frame
// exact (the card's schedule dump read back by ffmpeg as raw video and 16-channel s32le audio),
// the pre-roll threshold, the field swap, stops now and at a time with message 30, late frames
// under the drop policy, a channel-mask change heard from the re-scheduling point on, the deck's
// export to tape, and the control messages with their edge cases; last the player of the group
// reading a movie into the node.
#include "CodecChains.h"
#include "DriverSimSupport.h"
#include "FileFormats.h"
#include "MediaBuffer.h"
#include "MediaTestSupport.h"
#include "MediaTimeLine.h"
#include "MovieTestSupport.h"
#include "Player.h"
#include "PlexaDevice.h"
#include "PlexaDeviceInput.h"
#include "PlxPlaybackImp.h"
#include "Transcoding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

// A picture is 64 * 2 * 16 = 2048 bytes in 8-bit YUV and a row is 128, small enough to compare
// whole schedules byte for byte.
constexpr uint32_t kWidth = 64, kHeight = 16;
constexpr uint32_t kAudioPerFrame = 1920; // 48 kHz at 25 frames per second
// Two modes of the same size and rate that differ in their fields, so the field order of the
// timeline decides between them.
const uint32_t kTiny = fourCC("tp25"), kTinyI = fourCC("ti50");

using Sim = testsupport::SimLibrary<CreatePlexaIteratorFunc>;

Sim& sim()
{
    // Opened once for the whole process and shared by the tests, which is why the fixture resets
    // the card's state before and after each use.
    static Sim s = testsupport::openSimLibrary<CreatePlexaIteratorFunc>(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry,
                                                                        kPlexaIteratorEntry);
    return s;
}

// Field order 1 is progressive, 2 upper field first and 3 lower field first. The default duration
// is 1000/25000, or 40 ms. Without audio the audio type stays at its default, which the node takes
// as a timeline without sound.
ClipFormat clipFormat(uint32_t fieldOrder = 1, bool audio = true, int64_t duration = 1000)
{
    ClipFormat f;
    f.frameDuration = duration;
    f.frameDurationScale = 25000;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = kWidth;
    f.image.height = kHeight;
    f.image.fieldOrder = fieldOrder;
    if (audio) {
        f.audio.type = AudioFormat::pcm32bit;
        f.audio.channels = 16;
        f.audio.sampleRate = 48000;
    }
    return f;
}

// The source picture of frame n: a byte pattern of the frame number and position.
std::vector<uint8_t> picture(int n)
{
    // Values run from 16 to 215. Byte 0 is 16 in frame 0 and 29 in frame 1, and 200 frames pass
    // before a picture repeats. Neighbouring rows differ too (128 * 7 leaves 96 modulo 200), so a
    // picture moved by one line does not compare equal.
    std::vector<uint8_t> b(size_t(kWidth) * 2 * kHeight);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(16 + ((i * 7 + size_t(n) * 13) % 200));
    return b;
}

// The source audio of sample frame s, channel c.
int32_t sample(uint64_t s, uint32_t c) { return simCardAudioSample(s, c); }

// Each test gets a new simulated card, a device and handler on it, the node under test and a
// watcher that logs the hub's messages. Tests look at the card directly after postMessage or
// newPacket, relying on the node having acted by then; what the watcher hears may come later and
// is waited for. The members are public because the table rows below reach them through a
// PlaybackTest reference.
class PlaybackTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ctl = sim().control;
        ASSERT_NE(ctl, nullptr);
        // Checked before the first call through the table of functions, as an older library would
        // lack some of the entries used here.
        ASSERT_GE(ctl->version, 6u);
        ctl->reset();
        // Replaces the waits in the device code with nothing, so they cost the tests no time. The
        // setting is global, so TearDown puts the default back.
        setDeviceSleeper([](int) {});
        ctl->setClockMode(0, 1000, 25000);
        id = ctl->addDevice("Card 1", "Model");
        ctl->setInterfaces(id, simCardDefault | simCardDeckControl);
        ctl->setFlagAttribute(id, plexaAttributeHasSerialPort, 1);
        ctl->setDeckError(id, fourCC("noer"));
        // Both modes are 64 by 16 at 25 frames per second, and 8-bit YUV is the one pixel format
        // declared as supported. A timeline of another size therefore finds no mode, which one of
        // the table rows uses.
        ctl->addMode(id, 1, kTiny, "tiny p25", kWidth, kHeight, 1000, 25000, plexaProgressiveFrame, 0);
        ctl->addMode(id, 1, kTinyI, "tiny i50", kWidth, kHeight, 1000, 25000, plexaUpperFieldFirst, 0);
        ctl->setSupport(id, 1, kTiny, plexaPixelFormat8BitYUV, 1);
        ctl->setSupport(id, 1, kTinyI, plexaPixelFormat8BitYUV, 1);
        IPlexaIterator* it = sim().entry();
        // Next hands over a reference that belongs to the fixture and is released in TearDown; the
        // iterator itself is needed no longer.
        ASSERT_EQ(it->Next(&card), S_OK);
        it->Release();
        device = std::make_shared<PlexaDevice>();
        ASSERT_EQ(device->setDevice(card), 0u);
        handler = std::make_shared<DeviceHandler>(device);
        // The cast to the concrete class gives the tests access to its counters, such as
        // queuedVideo and scheduledVideo, beyond the hub interface.
        node = std::dynamic_pointer_cast<PlxPlaybackImp>(createPlxPlayback());
        ASSERT_TRUE(node);
        member = mediatest::makeMember<mediatest::RecordingMember>("watcher");
        // Attached before any message is posted, so the counts start from zero and include the
        // node's first answers.
        member->attachToHub(node);
    }
    // Runs from the outside in: the node leaves first, then the watcher, the handler and the
    // device, and last the card. The null checks matter because SetUp may have ended early at a
    // failed ASSERT, and because the player test gives up its node itself.
    void TearDown() override
    {
        if (node) {
            node->destroyHub();
            node.reset();
        }
        member.reset();
        handler.reset();
        if (device)
            device->release();
        device.reset();
        // Callbacks still running in the card may hold frames or interfaces, so they get up to
        // five seconds to finish before the last reference is dropped.
        ctl->waitIdle(5000);
        if (card)
            card->Release();
        ctl->reset();
        setDeviceSleeper(nullptr);
        // A reference leaked by the node or the device fails the test here, with the interface
        // names in the report.
        EXPECT_EQ(ctl->liveObjects(nullptr), 0)
            << testsupport::liveReport(ctl, {"IPlexa", "IPlexaOutput", "IPlexaDeckControl", "IPlexaMutableVideoFrame"});
    }

    // Devices, timeline and activation, as the player's group sends them.
    void bind(const ClipFormat& format = clipFormat())
    {
        // Kept in the fixture because videoPacket puts it into the metadata of each packet.
        // Calling bind before making packets is therefore part of the contract.
        timeline = TimeLine::create(format);
        // The second argument is the output side. This message gives the group the card's clock
        // but leaves the node detached; it is Activate, after the timeline has told the format,
        // that attaches the output.
        node->postMessage(SetDevicesMessage::create(nullptr, handler));
        node->postMessage(TimeLineChangedMessage::create(timeline));
        node->postMessage(MessageType::Activate);
    }
    std::shared_ptr<MediaPacket> videoPacket(int n, uint32_t fieldOrder = 1, int64_t duration = 1000, bool end = false)
    {
        MediaPacket::MetaData meta;
        meta.endOfClip = end;
        meta.timeLine = timeline;
        // The generation is read when the packet is made. A packet built before a
        // NewGenerationMessage is stale afterwards, and the node drops it.
        auto p = MediaPacket::create(node->getGeneration(), uint32_t(n), 2, meta);
        MediaData& d = p->data(-1);
        d.format = clipFormat(fieldOrder, false, duration);
        // Frame 3 sits at 3000/25000, or 120 ms. With duration 0 each frame lands on time 0, the
        // case of material without a usable duration.
        d.time = MediaTime(n * duration, 25000);
        d.sampleLength = duration;
        auto buffer = MallocBuffer::alloc(kWidth * 2 * kHeight);
        const auto bytes = picture(n);
        std::memcpy(buffer->data, bytes.data(), bytes.size());
        d.setData(buffer);
        return p;
    }
    std::shared_ptr<MediaPacket> audioPacket(int n)
    {
        // Audio sequence numbers start at 1000, apart from those of the pictures, which count from
        // 0.
        auto p = MediaPacket::create(node->getGeneration(), 1000u + uint32_t(n), 1, MediaPacket::MetaData());
        MediaData& d = p->data(-1);
        d.format.audio.type = AudioFormat::pcm32bit;
        d.format.audio.channels = 16;
        d.format.audio.sampleRate = 48000;
        d.time = MediaTime(int64_t(n) * kAudioPerFrame, 48000);
        d.sampleLength = kAudioPerFrame;
        d.sampleCount = kAudioPerFrame;
        // 1920 sample frames of 16 channels at 4 bytes are 122880 bytes for each picture's length
        // of sound.
        auto buffer = MallocBuffer::alloc(kAudioPerFrame * 16 * 4);
        auto* s = reinterpret_cast<int32_t*>(buffer->data);
        // The sample number runs on across packets: packet 1 begins with sample frame 1920. A
        // lost, doubled or moved packet thus shows up in a comparison with the source.
        for (uint32_t f = 0; f < kAudioPerFrame; ++f)
            for (uint32_t c = 0; c < 16; ++c)
                s[f * 16 + c] = sample(uint64_t(n) * kAudioPerFrame + f, c);
        d.setData(buffer);
        return p;
    }
    // Covers from up to but not including to. The sound of a frame goes in before its picture, so
    // when a picture completes the pre-roll its sound is already there. endAt names the frame
    // marked as the end of the clip; -1 marks none.
    void feed(int from, int to, bool audio = true, uint32_t fieldOrder = 1, int endAt = -1)
    {
        for (int n = from; n < to; ++n) {
            if (audio)
                node->newPacket(audioPacket(n));
            node->newPacket(videoPacket(n, fieldOrder, 1000, n == endAt));
        }
    }
    size_t calls(const char* name) { return ctl->callsNamed(name); }
    // n counts from the start of the test, since the log is not cleared between stops: the second
    // stop is asked for with 2. The flag written is that of the n-th message, true for a stop the
    // card had scheduled. When the wait runs out, the flag keeps its old value.
    bool playbackStopped(size_t n, bool* scheduled = nullptr)
    {
        if (!member->waitForCount(MessageType::PlaybackStopped, n))
            return false;
        if (scheduled) {
            size_t seen = 0;
            for (const auto& e : member->log())
                if (e.type == MessageType::PlaybackStopped && ++seen == n)
                    *scheduled = static_cast<PlaybackStoppedMessage*>(e.message.get())->param1;
        }
        return true;
    }

    // Belongs to the shared library and stays valid between tests; the fixture does not free it.
    const SimDriverControl* ctl = nullptr;
    int id = 0;
    // Holds one counted reference, taken in SetUp.
    IPlexa* card = nullptr;
    std::shared_ptr<PlexaDevice> device;
    std::shared_ptr<DeviceHandler> handler;
    std::shared_ptr<PlxPlaybackImp> node;
    std::shared_ptr<mediatest::RecordingMember> member;
    std::shared_ptr<TimeLine> timeline;
    // Carries a number from the act to the check function of the generation row, as the two share
    // nothing but the fixture.
    uint32_t generationBefore = 0;
    // Lives as long as the fixture object. Tests that call TearDown and SetUp by hand keep the
    // same directory with its files, so a row expecting it empty must come before the rows that
    // write.
    QTemporaryDir tmp;
};

std::string md5Lines(const QStringList& args)
{
    // A failed run is recorded but does not end the test, and the result is then empty or short.
    // Callers that need to rule out two equal empty results check the line count or the content as
    // well.
    const auto r = movietest::runTool("ffmpeg", args);
    EXPECT_EQ(r.exitCode, 0) << r.why;
    std::string out;
    // The sums alone: time bases differ between a raw input and a movie.
    for (const auto& line : QString::fromStdString(r.out).split('\n'))
        if (!line.startsWith('#') && !line.isEmpty())
            out += line.split(',').last().trimmed().toStdString() + "\n";
    return out;
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array and no failure of its own.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(PlaybackTest, PlaysPacketsOutFrameExactAfterThePreroll)
{
    bind();
    EXPECT_TRUE(node->isOutputAttached());
    EXPECT_TRUE(node->isVideoEnabled());
    EXPECT_TRUE(node->isAudioEnabled());
    EXPECT_EQ(node->getOutputFormat().audio.channels, 16u);
    node->postMessage(MessageType::ContinuePlayback);
    // Without a clip: 12 frame intervals (500 ms at 40 ms) and half a second of audio.
    feed(0, 12);
    EXPECT_EQ(calls("IPlexaOutput::StartScheduledPlayback"), 0u) << "12 frames and 23040 sample frames";
    EXPECT_EQ(calls("IPlexaOutput::BeginAudioPreroll"), 0u);
    // The audio threshold is 24000 sample frames. Twelve packets hold 23040 and fall short, the
    // thirteenth brings 24960. Sound and picture are fed one at a time here to show which of them
    // triggers which step.
    node->newPacket(audioPacket(12));
    EXPECT_EQ(calls("IPlexaOutput::BeginAudioPreroll"), 1u) << "24960 sample frames queued";
    EXPECT_EQ(calls("IPlexaOutput::StartScheduledPlayback"), 0u);
    node->newPacket(videoPacket(12));
    EXPECT_EQ(calls("IPlexaOutput::StartScheduledPlayback"), 1u) << "13 frames span 12 intervals";
    EXPECT_TRUE(member->waitForCount(MessageType::PlayoutStarted, 1));
    EXPECT_TRUE(ctl->outputRunning(id));
    // Frame 29, the last one fed, carries the end-of-clip mark that the next line waits for.
    feed(13, 30, true, 1, 29);
    EXPECT_TRUE(member->waitForCount(MessageType::EndOfClip, 1));
    // Audio after the start reaches the card through its render callback.
    ASSERT_EQ(ctl->renderAudio(id, 0), 1);
    ASSERT_TRUE(ctl->waitIdle(5000));
    // Kind 0 counts frames, kind 1 audio blocks and kind 2 sample frames.
    EXPECT_EQ(ctl->scheduleCount(id, 0), 30);
    EXPECT_EQ(ctl->scheduleCount(id, 2), 30 * int64_t(kAudioPerFrame));

    // The dump equals the source, frame by frame and byte for byte.
    const QString video = tmp.filePath("out.uyvy"), audio = tmp.filePath("out.s32"), srcVideo = tmp.filePath("src.uyvy"),
                  srcAudio = tmp.filePath("src.s32");
    ASSERT_EQ(ctl->dumpSchedule(id, video.toUtf8().constData(), audio.toUtf8().constData()), 30);
    {
        // The inner block closes both streams, so the files are complete on disk before they are
        // read back.
        std::ofstream v(srcVideo.toStdString(), std::ios::binary), a(srcAudio.toStdString(), std::ios::binary);
        for (int n = 0; n < 30; ++n) {
            const auto b = picture(n);
            v.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        }
        for (uint64_t s = 0; s < 30 * kAudioPerFrame; ++s)
            for (uint32_t c = 0; c < 16; ++c) {
                const int32_t x = sample(s, c);
                a.write(reinterpret_cast<const char*>(&x), 4);
            }
    }
    EXPECT_EQ(fileBytes(video), fileBytes(srcVideo));
    EXPECT_EQ(fileBytes(audio), fileBytes(srcAudio));
    auto rawVideo = [](const QString& path) {
        return md5Lines({"-v", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", "64x16", "-r", "25", "-i", path,
                         "-f", "framemd5", "-"});
    };
    auto rawAudio = [](const QString& path) {
        return md5Lines({"-v", "error", "-f", "s32le", "-ac", "16", "-ar", "48000", "-i", path, "-f", "framemd5", "-"});
    };
    // Byte equality is shown already; reading the dump through ffmpeg adds that it splits into 30
    // whole pictures of the stated size and format.
    const std::string frames = rawVideo(video);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 30);
    EXPECT_EQ(frames, rawVideo(srcVideo));
    // Guards the comparison below against two empty results.
    EXPECT_FALSE(rawAudio(audio).empty());
    EXPECT_EQ(rawAudio(audio), rawAudio(srcAudio));
}

TEST_F(PlaybackTest, OppositeFieldOrdersAreScheduledWithTheSwap)
{
    // The lines are shifted when both orders are interlaced and opposite. Progressive material on
    // an interlaced output, or the reverse, goes out as it is.
    const struct {
        const char* what;
        uint32_t output, packet;
        bool swapped;
    } rows[] = {
        {"upper output, lower material", 2, 3, true},
        {"upper output, upper material", 2, 2, false},
        {"upper output, progressive material", 2, 1, false},
        {"progressive output, lower material", 1, 3, false},
    };
    for (const auto& r : rows) {
        ctl->waitIdle(5000);
        // The card's count runs on from row to row, so each row measures its own increase.
        const int64_t before = ctl->scheduleCount(id, 0);
        bind(clipFormat(r.output, false));
        EXPECT_EQ(node->getOutputFormat().image.fieldOrder, r.output) << r.what;
        node->postMessage(MessageType::ContinuePlayback);
        // A single frame is below the pre-roll, so it is scheduled but the output does not start.
        // That is enough to see how it was wrapped.
        node->newPacket(videoPacket(0, r.packet));
        ASSERT_EQ(ctl->scheduleCount(id, 0), before + 1) << r.what;
        const QString path = tmp.filePath("f.uyvy");
        ctl->dumpSchedule(id, path.toUtf8().constData(), nullptr);
        // The swapped frame is presented from its second line: one line shorter, starting there.
        const QByteArray all = fileBytes(path);
        const auto src = picture(0);
        const size_t row = kWidth * 2;
        // With the swap the dump holds 15 rows, 2048 - 128 = 1920 bytes, beginning at byte 128 of
        // the source.
        const QByteArray expected = r.swapped ? QByteArray(reinterpret_cast<const char*>(src.data()) + row, int(src.size() - row))
                                              : QByteArray(reinterpret_cast<const char*>(src.data()), int(src.size()));
        EXPECT_EQ(all, expected) << r.what; // one display time: the dump keeps the last frame
        // Detaches the output so that the next row's bind can choose another mode.
        node->postMessage(MessageType::Disable);
    }
}

TEST_F(PlaybackTest, StopsNowAndAtATimeEndWithMessage30)
{
    bind(clipFormat(1, false));
    // Before playout started: at once, reporting no scheduled stop.
    node->postMessage(MessageType::ContinuePlayback);
    // Five frames span four intervals, well short of the twelve that start playout.
    feed(0, 5, false);
    EXPECT_FALSE(ctl->outputRunning(id));
    node->postMessage(MessageType::StopPlayback);
    // Set to the opposite of the expected value, so a flag that was not written fails the check.
    bool scheduled = true;
    ASSERT_TRUE(playbackStopped(1, &scheduled));
    EXPECT_FALSE(scheduled);
    // With the output not running there is nothing for the card to stop, and the node answers by
    // itself.
    EXPECT_EQ(calls("IPlexaOutput::StopScheduledPlayback"), 0u);

    // Playing: the stop waits for the card's confirmation on its own thread.
    node->postMessage(MessageType::ContinuePlayback);
    // Fifteen new frames are enough to pass the threshold and start the card.
    feed(5, 20, false);
    ASSERT_TRUE(ctl->outputRunning(id));
    node->postMessage(MessageType::StopPlayback);
    ASSERT_TRUE(playbackStopped(2, &scheduled));
    EXPECT_FALSE(scheduled);
    EXPECT_TRUE(node->checkStatus(MediaHubElement::Stopped));
    node->postMessage(MessageType::StopPlayback); // idle: nothing
    ctl->waitIdle(5000);
    // Checked after the card is idle, so that an extra stop message would have had time to arrive.
    EXPECT_EQ(member->count(MessageType::PlaybackStopped), 2u);

    // A stop at the clip's end is kept by the card until it gets there.
    node->postMessage(MessageType::ContinuePlayback);
    feed(20, 40, false);
    ASSERT_TRUE(ctl->outputRunning(id));
    // 39000/25000 is the time of frame 39, the last one fed. Time and scale must reach the card
    // unchanged, which the pending stop shows.
    node->postMessage(MessageWithTime::create(MessageType::ClipEnded, MediaTime(39000, 25000)));
    int64_t at = 0, scale = 0;
    ASSERT_TRUE(ctl->pendingStop(id, &at, &scale));
    EXPECT_EQ(at, 39000);
    EXPECT_EQ(scale, 25000);
    // Until the card reports the stop, the node goes on counting itself as running.
    EXPECT_TRUE(node->checkStatus(MediaHubElement::Running));
    // Plays the card's part: the scheduled time is reached and the stop confirmed, which produces
    // the message with the flag set.
    ASSERT_EQ(ctl->finishScheduledStop(id), 1);
    ASSERT_TRUE(playbackStopped(3, &scheduled));
    EXPECT_TRUE(scheduled);

    // Message 29 while the output is not running is forgotten.
    node->postMessage(MessageWithTime::create(MessageType::ClipEnded, MediaTime(50000, 25000)));
    EXPECT_FALSE(ctl->pendingStop(id, nullptr, nullptr));
}

TEST_F(PlaybackTest, AStopTheCardNeverConfirmsEndsAfterTheCap)
{
    bind(clipFormat(1, false));
    // The card accepts the stop but sends no confirmation, so the node has to give up waiting by
    // itself.
    ctl->setConfirmStops(id, 0);
    node->postMessage(MessageType::ContinuePlayback);
    feed(0, 15, false);
    ASSERT_TRUE(ctl->outputRunning(id));
    const auto t0 = std::chrono::steady_clock::now();
    // The call blocks for the whole wait, which is why the time is taken around it. The lower
    // bound proves that the node did wait, and the 3 seconds on top allow for a busy machine.
    node->postMessage(MessageType::StopPlayback);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(PlxPlaybackImp::kStopWaitLimitMs));
    EXPECT_LT(waited, std::chrono::milliseconds(PlxPlaybackImp::kStopWaitLimitMs + 3000));
    // Running into the limit still ends in the usual message and state, so listeners need no
    // separate case for it.
    EXPECT_TRUE(playbackStopped(1));
    EXPECT_TRUE(node->checkStatus(MediaHubElement::Stopped));
}

TEST_F(PlaybackTest, LateFramesWithTheDropPolicyStopSeekAndResynchronise)
{
    bind(clipFormat(1, false));
    node->postMessage(SetDropFramePolicyMessage::create(true));
    node->postMessage(MessageType::ContinuePlayback);
    // Twenty frames leave enough scheduled after the two completions that playout does not simply
    // run dry.
    feed(0, 20, false);
    ASSERT_TRUE(ctl->outputRunning(id));
    ASSERT_EQ(ctl->completeOldest(id, 1, 0), 1); // shown
    ASSERT_EQ(ctl->completeOldest(id, 1, 1), 1); // late
    ASSERT_TRUE(member->waitForCount(MessageType::FrameDropped, 1));
    ASSERT_TRUE(playbackStopped(1));
    EXPECT_TRUE(member->waitForCount(MessageType::ClipFrameShown, 1));
    // A negative position means that the message names no place to resume from. The seek and
    // resynchronisation are then not expected, and the checks below are skipped.
    double position = -2;
    for (const auto& e : member->log())
        if (e.type == MessageType::FrameDropped)
            position = static_cast<FrameDroppedMessage*>(e.message.get())->param;
    if (position >= 0) {
        EXPECT_TRUE(member->waitForCount(MessageType::Seek, 1));
        EXPECT_TRUE(member->waitForCount(MessageType::Stop, 1));
        // Either of the two messages will do; which one is sent is left open here.
        EXPECT_TRUE(member->waitForCount(MessageType::ResyncFlagged, 1)
                    || member->waitForCount(MessageType::ResyncUnflagged, 1));
    }
    // One late frame leads to one stop of the card, not to one for each frame still scheduled.
    EXPECT_EQ(calls("IPlexaOutput::StopScheduledPlayback"), 1u);
    // With the policy off a late frame is only trimmed.
    node->postMessage(SetDropFramePolicyMessage::create(false));
    node->postMessage(MessageType::ContinuePlayback);
    feed(20, 40, false);
    ASSERT_TRUE(ctl->outputRunning(id));
    // The late frames must leave the node's list even with the policy off, or the list would grow
    // for as long as playout lasts.
    const size_t before = node->scheduledVideo();
    ASSERT_GE(ctl->completeOldest(id, 3, 2), 1);
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_EQ(member->count(MessageType::FrameDropped), 1u);
    EXPECT_LT(node->scheduledVideo(), before);
}

TEST_F(PlaybackTest, AudioTheCardTakesPartlyContinuesFromItsOffset)
{
    bind();
    // From here on the card accepts at most 1000 sample frames in a call, so each packet of 1920
    // needs two.
    ctl->setAudioTake(id, 1000);
    node->postMessage(MessageType::ContinuePlayback);
    feed(0, 13);
    ASSERT_TRUE(ctl->outputRunning(id));
    EXPECT_EQ(ctl->scheduleCount(id, 2), 1000) << "the pre-roll stopped at the first partial take";
    // Each demand of the card continues where the last take ended.
    for (int i = 0; i < 40 && ctl->scheduleCount(id, 2) < 13 * int64_t(kAudioPerFrame); ++i) {
        ASSERT_EQ(ctl->renderAudio(id, 0), 1);
        ASSERT_TRUE(ctl->waitIdle(5000));
    }
    ASSERT_EQ(ctl->scheduleCount(id, 2), 13 * int64_t(kAudioPerFrame));
    EXPECT_EQ(ctl->scheduleCount(id, 1), 26) << "each packet in a take of 1000 and one of the 920 left";
    const QString audio = tmp.filePath("takes.s32");
    ctl->dumpSchedule(id, nullptr, audio.toUtf8().constData());
    const QByteArray bytes = fileBytes(audio);
    ASSERT_EQ(size_t(bytes.size()), size_t(13) * kAudioPerFrame * 64);
    const auto* s = reinterpret_cast<const int32_t*>(bytes.constData());
    // Mismatches are summed and checked once, since 24960 * 16 samples would be 399360 separate
    // assertions.
    size_t wrong = 0;
    for (uint64_t f = 0; f < 13 * kAudioPerFrame; ++f)
        for (uint32_t c = 0; c < 16; ++c)
            wrong += s[f * 16 + c] != sample(f, c);
    EXPECT_EQ(wrong, 0u);
}

TEST_F(PlaybackTest, AMaskChangeIsHeardFromTheReschedulingPointOn)
{
    bind();
    node->postMessage(MessageType::ContinuePlayback);
    feed(0, 20);
    ASSERT_TRUE(ctl->outputRunning(id));
    ctl->advanceFrames(5); // stream time 9600 at 48 kHz
    // 0x0005 has bits 0 and 2 set, so channels 0 and 2 stay audible and the other fourteen become
    // silent.
    node->postMessage(SetAudioChannelMaskMessage::create(uint16_t(0x0005)));
    EXPECT_EQ(node->getAudioChannelMask(), 0x0005);
    const QString audio = tmp.filePath("mask.s32");
    ctl->dumpSchedule(id, nullptr, audio.toUtf8().constData());
    const QByteArray bytes = fileBytes(audio);
    ASSERT_EQ(size_t(bytes.size()), size_t(20) * kAudioPerFrame * 16 * 4);
    const auto* s = reinterpret_cast<const int32_t*>(bytes.constData());
    // The new mask takes effect 12000 sample frames, a quarter of a second, after the stream time
    // of 9600. That is sample frame 21600, which lies 480 into packet 11, so the change falls
    // inside a packet and not at its edge.
    const uint64_t from = 9600 + 12000;
    size_t wrong = 0;
    for (uint64_t f = 0; f < 20 * kAudioPerFrame; ++f)
        for (uint32_t c = 0; c < 16; ++c) {
            // Before that point the sound already handed to the card must stay as it was, with all
            // 16 channels.
            const bool heard = f < from || c == 0 || c == 2;
            wrong += s[f * 16 + c] != (heard ? sample(f, c) : 0);
        }
    EXPECT_EQ(wrong, 0u);
    // The same mask again changes nothing.
    const int64_t blocks = ctl->scheduleCount(id, 1);
    // Scheduling again without need would replace sound shortly before it is heard, so an equal
    // mask must add no blocks.
    node->postMessage(SetAudioChannelMaskMessage::create(uint16_t(0x0005)));
    EXPECT_EQ(ctl->scheduleCount(id, 1), blocks);
}

TEST_F(PlaybackTest, ExportToTapeFollowsTheDeck)
{
    bind(clipFormat(1, false));
    ExportToTapeParameters p;
    // A ten-second range, starting at one hour. Both codes use 25 frames per second, like the
    // card's mode.
    p.inPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 0, 0);
    p.outPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 10, 0);
    ASSERT_EQ(handler->startExportToTape(p, false), Errors::NoError);
    // The node asks the group to play so that frames arrive before the deck reaches the in point.
    EXPECT_TRUE(member->waitForCount(MessageType::Play, 1));
    node->postMessage(MessageType::ContinuePlayback);
    // Twenty frames pass the threshold that starts ordinary playout, so it is the export that
    // holds the card back.
    feed(0, 20, false);
    EXPECT_FALSE(ctl->outputRunning(id)) << "playout waits for the deck's in point";
    // The deck's report is what releases the output; the frames have been scheduled by then.
    ASSERT_EQ(ctl->deckNotify(id, simDeckEvent, fourCC("pfee"), fourCC("noer")), 1);
    ASSERT_TRUE(ctl->waitIdle(5000));
    EXPECT_TRUE(ctl->outputRunning(id));
    ASSERT_EQ(ctl->deckNotify(id, simDeckEvent, fourCC("exce"), fourCC("noer")), 1);
    ASSERT_TRUE(ctl->waitIdle(5000));
    // At the end of the export the node asks the group to stop, and the card's own stop follows
    // from the StopPlayback below.
    EXPECT_TRUE(member->waitForCount(MessageType::Stop, 1));

    // An in point of a live recording (no export) starts nothing.
    node->postMessage(MessageType::StopPlayback);
    ASSERT_TRUE(playbackStopped(1));
    node->postMessage(MessageType::ContinuePlayback);
    // This also shows that the export no longer holds playout back once it is over.
    ASSERT_TRUE(ctl->outputRunning(id)); // enough frames are queued: it starts by itself again
    node->postMessage(MessageType::StopPlayback);
    // The number of starts so far is the baseline, as the card has been started twice already in
    // this test.
    const size_t starts = calls("IPlexaOutput::StartScheduledPlayback");
    handler->startRecord(nullptr, false); // emits inPointReached
    EXPECT_EQ(calls("IPlexaOutput::StartScheduledPlayback"), starts);
    handler->stopRecord(Errors::NoError);
}

TEST_F(PlaybackTest, ControlMessagesAndTheirEdgeCases)
{
    // The numbers in the texts are message types: 4 Stop, 5 Activate, 11 the channel mask, 12
    // GrabFrame, 25 DeviceModeChanged, 28 NewGeneration, 33 ClipFrameShown, 46 FrameRedisplay, 49
    // SetDevices and 50 Disable. act drives the node and check looks at the result, both on a
    // fixture set up anew for the row.
    struct Row {
        const char* what;
        std::function<void(PlaybackTest&)> act;
        std::function<void(PlaybackTest&)> check;
    };
    const Row rows[] = {
        {"49 with a null output changes nothing: no group clock",
         [](PlaybackTest& t) { t.node->postMessage(SetDevicesMessage::create(t.handler, nullptr)); },
         [](PlaybackTest& t) {
             EXPECT_FALSE(t.node->isOutputAttached());
             EXPECT_EQ(t.ctl->callsNamed("IPlexaOutput::SetScreenPreviewCallback"), 0u);
         }},
        {"49 gives the group the card's clock and leaves the node detached",
         [](PlaybackTest& t) { t.node->postMessage(SetDevicesMessage::create(nullptr, t.handler)); },
         [](PlaybackTest& t) {
             int64_t time = -1;
             bool valid = false;
             EXPECT_EQ(t.node->getHubTime(25000, time, valid), Errors::NoError);
             EXPECT_FALSE(t.node->isOutputAttached());
             t.handler->prepareExportToTape(); // blocked while detached
             // Delivers what is still queued, so a count of zero means that nothing was sent and
             // not that it was late.
             t.node->flushMessageQueue();
             EXPECT_EQ(t.member->count(MessageType::Play), 0u);
         }},
        {"49 again with the handler in use leaves the node attached",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             // The same handler again must not count as a change of device, which would detach a
             // working output.
             t.node->postMessage(SetDevicesMessage::create(nullptr, t.handler));
         },
         [](PlaybackTest& t) { EXPECT_TRUE(t.node->isOutputAttached()); }},
        {"5 attaches: the deck signals come through",
         [](PlaybackTest& t) { t.bind(clipFormat(1, false)); },
         [](PlaybackTest& t) {
             EXPECT_TRUE(t.node->isOutputAttached());
             t.handler->prepareExportToTape();
             EXPECT_TRUE(t.member->waitForCount(MessageType::Play, 1));
         }},
        {"a timeline without audio keeps audio type 0",
         [](PlaybackTest& t) { t.bind(clipFormat(1, false)); },
         [](PlaybackTest& t) {
             EXPECT_EQ(t.node->getOutputFormat().audio.type, 0u);
             // The picture type is left open in the output format, while size and field order are
             // fixed.
             EXPECT_EQ(t.node->getOutputFormat().image.type, uint32_t(ImageFormat::Anything));
         }},
        {"any audio becomes 16-channel 32-bit 48 kHz little-endian",
         [](PlaybackTest& t) {
             ClipFormat f = clipFormat();
             f.audio.type = AudioFormat::pcm16bit;
             f.audio.channels = 2;
             f.audio.bigEndian = true;
             t.bind(f);
         },
         [](PlaybackTest& t) {
             const AudioFormat& a = t.node->getOutputFormat().audio;
             EXPECT_EQ(a.type, uint32_t(AudioFormat::pcm32bit));
             EXPECT_EQ(a.channels, 16u);
             EXPECT_EQ(a.sampleRate, 48000u);
             EXPECT_FALSE(a.bigEndian);
         }},
        {"11 while idle stores the mask without scheduling",
         [](PlaybackTest& t) {
             t.bind();
             t.node->postMessage(SetAudioChannelMaskMessage::create(uint16_t(3)));
         },
         [](PlaybackTest& t) {
             EXPECT_EQ(t.node->getAudioChannelMask(), 3);
             EXPECT_EQ(t.ctl->scheduleCount(t.id, 1), 0);
         }},
        {"25 for another device while playing is ignored",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::ContinuePlayback);
             t.feed(0, 15, false);
             // One above the device's own id stands for another card; the fifteen frames have
             // started the output by then.
             t.node->postMessage(DeviceModeChangedMessage::create(t.handler->getDeviceInfo().id + 1, 0));
         },
         [](PlaybackTest& t) {
             EXPECT_TRUE(t.ctl->outputRunning(t.id));
             EXPECT_TRUE(t.node->isOutputAttached());
         }},
        {"25 kind 0 for this device stops and detaches",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::ContinuePlayback);
             t.feed(0, 15, false);
             t.node->postMessage(DeviceModeChangedMessage::create(t.handler->getDeviceInfo().id, 0));
         },
         [](PlaybackTest& t) {
             EXPECT_FALSE(t.ctl->outputRunning(t.id));
             EXPECT_FALSE(t.node->isOutputAttached());
             EXPECT_FALSE(t.node->isVideoEnabled());
             // Detaching also empties the queue, so old pictures cannot appear on the next output.
             EXPECT_EQ(t.node->queuedVideo(), 0u);
         }},
        {"46 and 12 with no frame shown post and write nothing",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::FrameRedisplay);
             t.node->postMessage(GrabFrameMessage::create(L"grab", t.tmp.path().toStdWString()));
             t.node->flushMessageQueue();
         },
         [](PlaybackTest& t) {
             EXPECT_EQ(t.member->count(MessageType::Seek), 0u);
             // Holds because no earlier row writes to the directory, which the rows share.
             EXPECT_TRUE(QDir(t.tmp.path()).entryList(QDir::Files).isEmpty());
         }},
        {"a seek frame while idle is shown at once; 46 then asks for it again",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             auto p = t.videoPacket(3);
             // The mark makes the node show the frame at once, outside the schedule and without
             // pre-roll.
             p->metaData.seekFrame = true;
             t.node->newPacket(p);
             t.node->postMessage(MessageType::FrameRedisplay);
         },
         [](PlaybackTest& t) {
             EXPECT_EQ(t.ctl->callsNamed("IPlexaOutput::DisplayVideoFrameSync"), 1u);
             EXPECT_TRUE(t.member->waitForCount(MessageType::SeekFrameShown, 1));
             EXPECT_TRUE(t.member->waitForCount(MessageType::ClipFrameShown, 1));
             EXPECT_TRUE(t.member->waitForCount(MessageType::Seek, 1));
             // A seek frame is not queued as well, or it would play a second time once playback
             // goes on.
             EXPECT_EQ(t.node->queuedVideo(), 0u);
         }},
        {"12 after a shown frame saves it as a TGA still",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             auto p = t.videoPacket(4);
             p->metaData.seekFrame = true;
             t.node->newPacket(p);
             t.node->postMessage(GrabFrameMessage::create(L"grab", t.tmp.path().toStdWString()));
         },
         [](PlaybackTest& t) {
             // The pattern leaves room for what is added to the name after the given prefix.
             const QStringList files = QDir(t.tmp.path()).entryList({"grab*.tga"}, QDir::Files);
             ASSERT_EQ(files.size(), 1);
             const auto r = movietest::runTool("identify", {"-format", "%w %h", t.tmp.filePath(files[0])});
             EXPECT_EQ(r.exitCode, 0) << r.why;
             EXPECT_EQ(r.out, "64 16");
         }},
        {"a format the card has no mode for leaves the node without video and audio",
         [](PlaybackTest& t) {
             ClipFormat f = clipFormat();
             // Half the width of both modes, so no mode matches.
             f.image.width = 32;
             t.bind(f);
         },
         [](PlaybackTest& t) {
             EXPECT_FALSE(t.node->isVideoEnabled());
             EXPECT_FALSE(t.node->isAudioEnabled());
             EXPECT_EQ(t.node->getOutputFormat().image.type, 0u);
             EXPECT_EQ(t.node->getOutputFormat().image.width, 0u);
             // The duration is 0 in this state, so code that divides by it has to look at
             // isVideoEnabled first.
             EXPECT_EQ(t.node->getOutputFormat().frameDuration, 0);
             EXPECT_EQ(t.node->getOutputFormat().frameDurationScale, 25000);
             EXPECT_EQ(t.node->getOutputFormat().audio.type, 0u);
         }},
        {"packets of an older generation change nothing; 28 renumbers",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(NewGenerationMessage::create(0u, false)); // the hub numbers it
             // This packet goes with the generation that the next message ends. Of the three
             // packets, the one made for the current generation is left in the queue.
             t.node->newPacket(t.videoPacket(0));
             t.generationBefore = t.node->getGeneration();
             t.node->postMessage(NewGenerationMessage::create(0u, false));
             t.node->newPacket(t.videoPacket(1));                          // of the new generation
             auto old = t.videoPacket(2);
             old->generation = t.node->getGeneration() - 1;
             t.node->newPacket(old);
             const uint32_t g = t.node->getGeneration();
             t.node->postMessage(NewGenerationMessage::create(0u, true)); // flagged: ignored
             EXPECT_EQ(t.node->getGeneration(), g);
         },
         [](PlaybackTest& t) {
             EXPECT_GT(t.node->getGeneration(), t.generationBefore);
             EXPECT_EQ(t.node->queuedVideo(), 1u);
         }},
        {"shown frames of one clip post 33 once",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::ContinuePlayback);
             t.feed(0, 15, false);
             // Three frames are shown and one is late. With the drop policy not switched on, the
             // late one just leaves the list, and 15 - 4 = 11 remain.
             t.ctl->completeOldest(t.id, 3, 0);
             t.ctl->completeOldest(t.id, 1, 1);
             t.ctl->waitIdle(5000);
             t.node->flushMessageQueue();
         },
         [](PlaybackTest& t) {
             EXPECT_EQ(t.member->count(MessageType::ClipFrameShown), 1u);
             EXPECT_EQ(t.node->scheduledVideo(), 11u); // the four completed frames left the queue
         }},
        {"4 reaches the node and changes nothing",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::Stop);
         },
         [](PlaybackTest& t) {
             EXPECT_TRUE(t.node->isOutputAttached());
             EXPECT_TRUE(t.node->checkStatus(MediaHubElement::Stopped));
         }},
        {"50 while attached disables the output",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::Disable);
         },
         [](PlaybackTest& t) {
             EXPECT_FALSE(t.node->isOutputAttached());
             EXPECT_FALSE(t.node->isVideoEnabled());
             EXPECT_FALSE(t.device->getOutput()->isActive());
         }},
        {"frames without a usable duration start playout with what is scheduled",
         [](PlaybackTest& t) {
             t.bind(clipFormat(1, false));
             t.node->postMessage(MessageType::ContinuePlayback);
             // Without a duration the scheduled span stays at zero and could not reach the
             // threshold, so a single frame has to be enough.
             t.node->newPacket(t.videoPacket(0, 1, 0));
         },
         [](PlaybackTest& t) { EXPECT_TRUE(t.ctl->outputRunning(t.id)); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The fixture is already set up when the test body starts, so the first round replaces an
        // unused one. The TearDown for the last row is the framework's own.
        TearDown();
        SetUp();
        r.act(*this);
        r.check(*this);
    }
}

// Byte k of sample frame f, channel c of the converted sources.
static uint8_t sourceByte(uint64_t f, uint32_t c, uint32_t k) { return uint8_t(f * 31 + c * 7 + k * 3 + 1); }

TEST_F(PlaybackTest, AudioOfEveryPcmLayoutBecomes16Channels32BitUnderTheMask)
{
    // The mask has one bit for each output channel: 0xFFF7 clears bit 3 and silences channel 3. A
    // source with fewer than 16 channels leaves the rest silent, and one with more loses those
    // after the first 16.
    const struct {
        const char* what;
        uint32_t type, channels;
        bool bigEndian;
        uint16_t mask;
    } rows[] = {
        {"16-bit stereo, host order", AudioFormat::pcm16bit, 2, false, 0xFFFF},
        {"16-bit stereo, swapped", AudioFormat::pcm16bit, 2, true, 0xFFFF},
        {"24-bit stereo, host order", AudioFormat::pcm24bit, 2, false, 0xFFFF},
        {"24-bit stereo, swapped", AudioFormat::pcm24bit, 2, true, 0xFFFF},
        {"8-bit mono", AudioFormat::pcm8bit, 1, false, 0xFFFF},
        {"32-bit 18 channels: the first 16", AudioFormat::pcm32bit, 18, false, 0xFFFF},
        {"32-bit 16 channels, swapped", AudioFormat::pcm32bit, 16, true, 0xFFFF},
        {"32-bit 16 channels, channel 3 masked", AudioFormat::pcm32bit, 16, false, 0xFFF7},
        {"mask 0 silences everything", AudioFormat::pcm16bit, 2, false, 0},
    };
    constexpr int kPackets = 13; // 24960 sample frames: enough for the pre-roll
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        bind();
        node->postMessage(SetAudioChannelMaskMessage::create(r.mask));
        node->postMessage(MessageType::ContinuePlayback);
        // 1 to 4 bytes, depending on the type. It sets the buffer size and the place of the source
        // bytes in the 32-bit result.
        const uint32_t bytesPer = AudioFormat::bytesPerSample(r.type);
        for (int n = 0; n < kPackets; ++n) {
            auto p = MediaPacket::create(node->getGeneration(), uint32_t(n), 1, MediaPacket::MetaData());
            MediaData& d = p->data(-1);
            d.format.audio.type = r.type;
            d.format.audio.channels = r.channels;
            d.format.audio.sampleRate = 48000;
            d.format.audio.bigEndian = r.bigEndian;
            d.time = MediaTime(int64_t(n) * kAudioPerFrame, 48000);
            d.sampleLength = d.sampleCount = kAudioPerFrame;
            auto buffer = MallocBuffer::alloc(kAudioPerFrame * r.channels * bytesPer);
            for (uint32_t f = 0; f < kAudioPerFrame; ++f)
                for (uint32_t c = 0; c < r.channels; ++c)
                    for (uint32_t k = 0; k < bytesPer; ++k)
                        buffer->data[(f * r.channels + c) * bytesPer + k] =
                            sourceByte(uint64_t(n) * kAudioPerFrame + f, c, k);
            d.setData(buffer);
            node->newPacket(p);
        }
        // No pictures are fed: the audio reaches its own pre-roll threshold and is scheduled
        // without them.
        ASSERT_EQ(ctl->scheduleCount(id, 2), int64_t(kPackets) * kAudioPerFrame);
        const QString path = tmp.filePath("conv.s32");
        ctl->dumpSchedule(id, nullptr, path.toUtf8().constData());
        const QByteArray bytes = fileBytes(path);
        ASSERT_EQ(size_t(bytes.size()), size_t(kPackets) * kAudioPerFrame * 64);
        const auto* out = reinterpret_cast<const uint8_t*>(bytes.constData());
        size_t wrong = 0;
        for (uint64_t f = 0; f < uint64_t(kPackets) * kAudioPerFrame; ++f)
            for (uint32_t c = 0; c < 16; ++c) {
                // The expected little-endian 32-bit sample: the source bytes from the top down.
                uint8_t e[4] = {0, 0, 0, 0};
                // For a channel the source lacks or the mask clears, the expected sample stays
                // zero.
                if (c < r.channels && (r.mask & (1u << c))) {
                    for (uint32_t k = 0; k < bytesPer; ++k) {
                        // Swapped sources are read from their last byte back, and a single byte
                        // has no order to swap. In host order, 16-bit frame 0, channel 1 has the
                        // bytes 8 and 11, which land in e[2] and e[3]; the low half stays zero.
                        const uint32_t from = r.bigEndian && r.type != AudioFormat::pcm8bit ? bytesPer - 1 - k : k;
                        e[4 - bytesPer + k] = sourceByte(f, c, from);
                    }
                }
                wrong += std::memcmp(out + (f * 16 + c) * 4, e, 4) != 0;
            }
        EXPECT_EQ(wrong, 0u);
        node->postMessage(MessageType::Disable);
    }
}

TEST(PlaybackAudio, TwentyFourBitChunksFillTheTopBytes)
{
    const uint8_t src[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    // Filled with -1, so that a zero found later was written by the conversion and not left over.
    int32_t dst[3] = {-1, -1, -1};
    // One frame of two source channels goes into three output channels. The bytes 11 22 33 are
    // read low byte first and moved up by eight bits, giving 0x33221100; the third channel has no
    // source and is set to zero.
    PlxPlaybackImp::process_chunk_24(1, src, 2, dst, 3, 0xFFFF);
    EXPECT_EQ(uint32_t(dst[0]), 0x33221100u);
    EXPECT_EQ(uint32_t(dst[1]), 0x66554400u);
    EXPECT_EQ(dst[2], 0);
    // Mask 2 keeps channel 1 alone. Its bytes 44 55 66 are now read high byte first, giving
    // 0x44556600.
    PlxPlaybackImp::process_chunk_24_swap_bytes(1, src, 2, dst, 3, 0x0002);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(uint32_t(dst[1]), 0x44556600u);
    int32_t untouched = 7;
    // No frames, or no output channels, means that nothing is written.
    PlxPlaybackImp::process_chunk_24(0, src, 2, &untouched, 1, 0xFFFF);
    PlxPlaybackImp::process_chunk_24(1, src, 2, &untouched, 0, 0xFFFF);
    EXPECT_EQ(untouched, 7);
}

// The player of the group reads a movie through the real reader and decoder chain and feeds the
// node: the card's schedule holds every frame and the whole sound, as ffmpeg decodes the movie.
TEST_F(PlaybackTest, ThePlayerFeedingTheNodePlaysAMovieOutFrameExact)
{
    // File formats and codec chains have to be registered before the clip is opened, as the reader
    // and decoder are found through them.
    MediaLib::registerFileFormats();
    Transcoding::installCodecChains();
    const QString movie = tmp.filePath("clip.mov");
    // 0.4 seconds give 10 frames and 19200 sample frames. Raw video and PCM lose nothing, so the
    // card's output can be compared exactly.
    auto made = movietest::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x16:rate=25:duration=0.4",
                                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4",
                                              "-ac", "2", "-c:v", "rawvideo", "-pix_fmt", "uyvy422", "-tag:v", "2vuy",
                                              "-c:a", "pcm_s16le", movie});
    ASSERT_EQ(made.exitCode, 0) << made.why;
    auto meta = std::make_shared<MetaDataStore>();
    ClipFormat rate;
    // 1/25 is the same rate as the card's 1000/25000 in other numbers, so choosing the mode must
    // compare ratios and not the two fields.
    rate.frameDuration = 1;
    rate.frameDurationScale = 25;
    rate.image.fieldOrder = 1;
    meta->setFormat(rate);
    std::shared_ptr<Clip> clip;
    ASSERT_EQ(Clip::create(movie.toStdWString(), meta, clip), Errors::NoError);
    ASSERT_EQ(clip->getFrameCount(), 10);
    timeline = TimeLine::create(clip->getFormat());
    ASSERT_EQ(timeline->appendClip(clip), Errors::NoError);

    auto player = createPlayer();
    // Connected before the devices and the timeline are sent, so the player's chain can follow
    // what the node accepts.
    player->setOutputNode(node);
    // The devices first, so that the chain sees the pictures the card's modes take.
    node->postMessage(SetDevicesMessage::create(nullptr, handler));
    node->postMessage(TimeLineChangedMessage::create(timeline));
    node->postMessage(MessageType::Activate);
    // An empty list would leave the decoder chain no picture type to aim for.
    ASSERT_FALSE(node->getImageFormatsIn().empty());
    player->postMessage(SetTimeLineMessage::create(timeline));
    player->postMessage(MessageType::Play);
    ASSERT_TRUE(mediatest::waitUntil(
        [&] {
            // Time moves on just while another frame is scheduled after the current one. With 5
            // scheduled and frame 4 showing it waits for the player, so the card does not run past
            // the last frame.
            if (ctl->outputRunning(id) && ctl->currentFrame() + 1 < ctl->scheduleCount(id, 0))
                ctl->advanceFrames(1);
            // The card asks for sound as it plays.
            ctl->renderAudio(id, 0);
            ctl->waitIdle(5000);
            // Pictures, sound and the end message arrive independently of each other, so the wait
            // ends when the three are complete or after 60 seconds.
            return ctl->scheduleCount(id, 0) >= 10 && member->count(MessageType::EndOfClip) > 0
                   && ctl->scheduleCount(id, 2) >= 19200;
        },
        std::chrono::seconds(60)))
        << ctl->scheduleCount(id, 0) << " frames and " << ctl->scheduleCount(id, 2) << " sample frames scheduled";
    // Ten frames cannot span the 12 intervals needed without a clip, so a short movie has to start
    // playout even so.
    ASSERT_TRUE(ctl->outputRunning(id));

    const QString video = tmp.filePath("played.uyvy"), audio = tmp.filePath("played.s32");
    ASSERT_EQ(ctl->dumpSchedule(id, video.toUtf8().constData(), audio.toUtf8().constData()), 10);
    auto decoded = [&](const QStringList& args) {
        auto r = movietest::runTool("ffmpeg", QStringList{"-v", "error", "-i", movie} << args);
        EXPECT_EQ(r.exitCode, 0) << r.why;
        return QByteArray::fromStdString(r.out);
    };
    const QByteArray pictures = decoded({"-map", "0:v", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-"});
    ASSERT_EQ(pictures.size(), 10 * 64 * 2 * 16);
    // Compared inside EXPECT_TRUE so that a failure prints the short text and not 20480 bytes.
    EXPECT_TRUE(fileBytes(video) == pictures) << "the card's frames are the movie's";
    // The reference is brought to the card's form: the movie's two channels come first, fourteen
    // silent ones follow, and the 16-bit samples are widened to 32.
    const QByteArray sound =
        decoded({"-map", "0:a", "-af", "pan=16c|c0=c0|c1=c1", "-c:a", "pcm_s32le", "-f", "s32le", "-"});
    ASSERT_EQ(sound.size(), 19200 * 64);
    EXPECT_TRUE(fileBytes(audio) == sound) << fileBytes(audio).size() << " bytes of sound scheduled";
    EXPECT_EQ(md5Lines({"-v", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", "64x16", "-r", "25", "-i", video,
                        "-f", "framemd5", "-"}),
              md5Lines({"-v", "error", "-i", movie, "-map", "0:v", "-pix_fmt", "uyvy422", "-f", "framemd5", "-"}));
    // The node goes down together with the player's hub. Resetting the pointer keeps TearDown from
    // destroying it a second time.
    player->destroyHub();
    node.reset();
}
