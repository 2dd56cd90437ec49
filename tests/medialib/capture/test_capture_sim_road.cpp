// The capture node on the simulated card, bound as the program binds it: the device manager finds
// the card, its handler goes to the capture node, the card delivers frames with 16 channels of
// 32-bit audio and RP 188 timecodes on its notification thread. The node's packets carry the
// generator's frames and samples over the card's memory, every driver frame is given back; a
// timecode-controlled take starts at the in point's frame and ends with the out point's, a missed
// in point stops it with 27, and a stream-time gap in a take is reported. A take through the
// recorder and the movie writer reads back in ffprobe and ffmpeg as the card delivered it.
#include "CaptureRoadSupport.h"
#include "CodecChains.h"
#include "FileFormats.h"
#include "Transcoding.h"

#include <QFileInfo>

using namespace roadtest;
using namespace MediaLib;
using namespace MediaLib::Messaging;
using mediatest::kDeadline;

namespace {

constexpr uint32_t kW = 320, kH = 240;
constexpr uint32_t kMode = 0x74737431; // 'tst1'
constexpr uint32_t kRp188 = 0x72703138;

class CaptureSimRoad : public SimRoadTest<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openSim(IXOR_SIM_CAPTURE_LIB, kPlexaSimControlEntry, 3));
        sim->holdNotifications(1);
        card = sim->addDevice("Sim card", "Model");
        if (withDeck()) {
            sim->setInterfaces(card, simCardDefault | simCardDeckControl);
            sim->setFlagAttribute(card, plexaAttributeHasSerialPort, 1);
            sim->setDeckError(card, fourCC("noer"));
        }
        sim->addMode(card, 0, kMode, "320x240p29.97", kW, kH, 1001, 30000, plexaProgressiveFrame, 0);
        sim->setSupport(card, 0, kMode, k2vuy, 1);
        sim->holdNotifications(0);
        startManager();
        ASSERT_TRUE(sim->waitIdle(5000));
        std::vector<DeviceInfo> list;
        manager->getDeviceInfoList(list);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(manager->getDeviceHandler(long(list[0].id), handler), Errors::NoError);
        ASSERT_TRUE(handler);
        bindNode(roadFormat(ClipFormat::MOV, ImageFormat::YUV8Bit, kW, kH));
        ASSERT_TRUE(node->isActive());
        ASSERT_TRUE(canRecord()) << "the card input did not take the format";
    }
    void TearDown() override
    {
        releaseRoad();
        if (sim) {
            EXPECT_EQ(sim->liveFrames(), 0);
            sim->reset();
            EXPECT_EQ(sim->liveObjects(nullptr), 0);
        }
        EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, kDeadline));
    }
    virtual bool withDeck() const { return false; }
    std::shared_ptr<Clip> makeClip(const std::wstring& name) { return RoadTest::makeClip(name, ClipFormat::MOV); }
    int deliver(int64_t first, int count, int64_t gapAt = 1 << 30, int64_t gapFrames = 0)
    {
        return sim->deliverCardMedia(card, first, count, kRp188, 0x09595900, gapAt, gapFrames, 10000);
    }
    // The generator's frames [from, to) as a raw 2vuy file beside the takes.
    QString writeGeneratorFrames(int64_t from, int64_t to)
    {
        const QString raw = QString::fromStdString(folder + "/generated.raw");
        QFile f(raw);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(generatorFrames(from, to));
        f.close();
        return raw;
    }
    // ffmpeg's framemd5 of the generator's frames [from, to).
    QStringList generatorMd5(int64_t from, int64_t to)
    {
        return frameMd5({"-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", "320x240", "-r", "30000/1001", "-i",
                         writeGeneratorFrames(from, to)});
    }
    // The video packets of a generation in arrival order (the pool keeps it), end markers left out.
    std::vector<std::shared_ptr<MediaPacket>> videoOf(uint32_t generation)
    {
        std::vector<std::shared_ptr<MediaPacket>> out;
        for (auto& a : observer->arrivals())
            if (a.packet->flags == MediaData::video && a.packet->generation == generation
                && !a.packet->dataStore().empty())
                out.push_back(a.packet);
        return out;
    }
    uint32_t generationOf(MessageType type, size_t index = 0)
    {
        size_t seen = 0;
        for (const MessagePtr& m : observer->messages()) {
            if (m->type != type)
                continue;
            if (seen++ == index)
                return type == MessageType::StartRecord ? static_cast<StartRecordMessage*>(m.get())->param1
                                                        : static_cast<StopRecordMessage*>(m.get())->param1;
        }
        return 0;
    }
    // Waits for the end marker of a generation: every frame queued before it has arrived.
    // Both end markers of the generation have arrived: the video one after the last frame and the
    // audio one after the last audio (the two come through pools of their own).
    bool waitForMarker(uint32_t generation)
    {
        return mediatest::waitUntil([&] {
            bool video = false, audio = false;
            for (auto& a : observer->arrivals())
                if (a.packet->dataStore().empty() && a.packet->generation == generation) {
                    video = video || a.packet->flags == MediaData::video;
                    audio = audio || a.packet->flags == MediaData::audio;
                }
            return video && audio;
        });
    }
    uint64_t frameNumberOf(const std::shared_ptr<MediaPacket>& p)
    {
        auto b = p->data(0).front();
        uint64_t n = ~0ull;
        if (!b || !simmedia::readFrameNumber(b->data, b->size, k2vuy, kW, n))
            return ~0ull;
        return n;
    }

    int card = 0;
};

TEST_F(CaptureSimRoad, FramesAndAudioComeOverTheCardsMemory)
{
    handler->startRecord(makeClip(L"take"), false);
    const uint32_t g = generationOf(MessageType::StartRecord);
    ASSERT_EQ(deliver(0, 12), 12);
    handler->stopRecord(0);
    ASSERT_TRUE(waitForMarker(generationOf(MessageType::StopRecord)));
    auto video = videoOf(g);
    ASSERT_EQ(video.size(), 12u);
    for (size_t i = 0; i < video.size(); ++i) {
        MediaData& d = video[i]->data(0);
        EXPECT_EQ(frameNumberOf(video[i]), i);
        EXPECT_EQ(d.time.value, int64_t(i) * 1001);
        EXPECT_EQ(d.format.image.type, ImageFormat::YUV8Bit);
        EXPECT_EQ(d.front()->size, kW * 2 * kH);
        EXPECT_EQ(video[i]->metaData.timeCode.ToBCD(), 0x09595900u + uint32_t(((i / 10) << 4) | (i % 10)));
    }
    // The audio of the take in time order: the generator's samples, whole.
    std::vector<std::shared_ptr<MediaPacket>> audio;
    for (auto& a : observer->arrivals())
        if (a.packet->flags == MediaData::audio && a.packet->generation == g)
            audio.push_back(a.packet);
    std::sort(audio.begin(), audio.end(),
              [](const auto& a, const auto& b) { return a->data(0).time.value < b->data(0).time.value; });
    QByteArray bytes;
    for (auto& p : audio)
        bytes.append(reinterpret_cast<const char*>(p->data(0).front()->data), int(p->data(0).front()->size));
    EXPECT_EQ(audio.size(), 12u);
    EXPECT_TRUE(bytes == generatorAudio(0, 12)) << bytes.size() << " audio bytes";
    EXPECT_GT(sim->liveFrames(), 0); // the packets still hold the card's frames
    audio.clear();
    video.clear();
    node->destroyHub();
    node.reset();
    observer.reset();
    EXPECT_EQ(sim->liveFrames(), 0);
}

TEST_F(CaptureSimRoad, ATakeThroughTheRecorderReadsBackAsTheCardDeliveredIt)
{
    if (!haveFfmpeg())
        FAIL() << kNoFfmpeg;
    FileWriterMov::registerWriters();
    auto recorder = MediaNode::create<Recorder>();
    node->setOutputNode(recorder);
    recorder->setOutputNode(observer);
    ASSERT_EQ(deliver(0, 6), 6);
    ASSERT_TRUE(mediatest::waitUntil([&] { return recorder->routedPackets() >= 12; }));
    handler->startRecord(makeClip(L"take"), false);
    ASSERT_EQ(deliver(6, 40), 40);
    // Frames of the next generation follow at once: the take still ends after its own last
    // frame and audio packet.
    handler->stopRecord(0);
    ASSERT_EQ(deliver(46, 3), 3);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(observer->count(MessageType::FrameDropped), 0u);

    const std::string path = folder + "/take.mov";
    rectest::Probe p = rectest::probe(path);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.video.value("codec_tag_string").toString().toStdString(), "2vuy");
    EXPECT_EQ(p.video.value("nb_read_frames").toString().toInt(), 40);
    EXPECT_EQ(p.audio.value("channels").toInt(), 16);
    EXPECT_EQ(p.audio.value("sample_rate").toString().toInt(), 48000);
    const QStringList expected = generatorMd5(6, 46);
    const QStringList written = frameMd5({"-i", QString::fromStdString(path)});
    EXPECT_TRUE(written == expected) << written.size() << " frames written, " << expected.size() << " expected";
    const QByteArray audio = rectest::decodedBytes(path, {"-map", "0:a", "-f", "s32le"});
    EXPECT_TRUE(audio == generatorAudio(6, 46)) << audio.size() << " audio bytes";
}

TEST_F(CaptureSimRoad, TimecodeControlledTakeFollowsTheCardsTimecodes)
{
    // The card counts from 09:59:59:00: 10:00:00:00 is frame 30, 10:00:00:20 frame 50.
    CaptureParameters p;
    p.inPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 10, 0, 0, 0);
    p.outPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 10, 0, 0, 20);
    handler->captureStarting(makeClip(L"deck"), p, false);
    handler->captureSerialTimecodeValid();
    ASSERT_EQ(deliver(0, 60), 60);
    ASSERT_EQ(observer->count(MessageType::StartRecord), 1u);
    ASSERT_EQ(observer->count(MessageType::StopRecord), 1u);
    ASSERT_TRUE(waitForMarker(generationOf(MessageType::StopRecord)));
    auto video = videoOf(generationOf(MessageType::StartRecord));
    ASSERT_EQ(video.size(), 21u);
    EXPECT_EQ(frameNumberOf(video.front()), 30u);
    EXPECT_EQ(frameNumberOf(video.back()), 50u);
    for (const MessagePtr& m : observer->messages())
        if (m->type == MessageType::StopRecord) {
            EXPECT_EQ(static_cast<StopRecordMessage*>(m.get())->param2, Errors::NoError);
        }
}

// The same card with a tape deck on its serial port.
class CaptureSimDeckRoad : public CaptureSimRoad {
protected:
    bool withDeck() const override { return true; }
};

TEST_F(CaptureSimDeckRoad, ADeckControlledClipHoldsTheFramesBetweenItsPoints)
{
    if (!haveFfmpeg())
        FAIL() << kNoFfmpeg;
    FileWriterMov::registerWriters();
    auto recorder = MediaNode::create<Recorder>();
    node->setOutputNode(recorder);
    recorder->setOutputNode(observer);
    ASSERT_TRUE(handler->checkFeatures(DeviceInfo::DeckControl));
    // The card counts from 09:59:59:00: 10:00:00:00 is frame 30, 10:00:00:20 frame 50.
    CaptureParameters p;
    p.inPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 10, 0, 0, 0);
    p.outPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 10, 0, 0, 20);
    p.preroll = 3;
    ASSERT_EQ(handler->startCapture(p, makeClip(L"deck"), false, false), Errors::NoError);
    EXPECT_EQ(handler->getConnectedTcFormat(), Vyn::Util::tcf29_97);
    EXPECT_EQ(sim->callsNamed("IPlexaDeckControl::StartCapture"), 1u);
    // The deck rolls: its serial timecode is valid, the card delivers the tape's frames.
    ASSERT_EQ(sim->deckNotify(card, simDeckEvent, fourCC("pfce"), fourCC("noer")), 1);
    ASSERT_TRUE(sim->waitIdle(5000));
    ASSERT_EQ(deliver(0, 60), 60);
    ASSERT_EQ(sim->deckNotify(card, simDeckEvent, fourCC("ccev"), fourCC("noer")), 1);
    ASSERT_TRUE(sim->waitIdle(5000));
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    EXPECT_EQ(observer->count(MessageType::StartRecord), 1u);

    const std::string path = folder + "/deck.mov";
    rectest::Probe probe = rectest::probe(path);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.video.value("nb_read_frames").toString().toInt(), 21);
    const QStringList expected = generatorMd5(30, 51);
    const QStringList written = frameMd5({"-i", QString::fromStdString(path)});
    EXPECT_TRUE(written == expected) << written.size() << " frames written, " << expected.size() << " expected";
    const QByteArray audio = rectest::decodedBytes(path, {"-map", "0:a", "-f", "s32le"});
    EXPECT_TRUE(audio == generatorAudio(30, 51)) << audio.size() << " audio bytes";
    handler->closeConnectionToDeck(false);
}

TEST_F(CaptureSimDeckRoad, ABatchOfTwoClipsOnOneReelWritesEachBetweenItsHandles)
{
    if (!haveFfmpeg())
        FAIL() << kNoFfmpeg;
    FileWriterMov::registerWriters();
    auto recorder = MediaNode::create<Recorder>();
    node->setOutputNode(recorder);
    recorder->setOutputNode(observer);
    // The card counts from 09:59:59:00 at 30 labels a second. With 2 frames of handles clip A
    // (10:00:00:00, 10 frames) is captured from frame 28 to 41, clip B (10:00:01:00, 5 frames)
    // from 58 to 66.
    auto tapeClip = [&](const wchar_t* name, const wchar_t* start, long long frames) {
        auto clip = makeClip(name);
        auto meta = clip->getMainStream()->getMetaData();
        meta->setValue<std::wstring>(L"xmpDM:tapeName", L"T1");
        meta->setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", start);
        meta->setValue<std::wstring>(L"xmpDM:timeFormat", L"2997NonDropTimecode");
        meta->setValue<long long>(L"MediaLib:clipFrameCount", frames);
        if (clip->getFrameCount() != frames)
            meta->setValue<unsigned>(L"MediaLib:imageCodec", k2vuy);
        EXPECT_EQ(clip->getFrameCount(), frames);
        return clip;
    };
    std::atomic<int> tapes{0};
    std::atomic<int> finished{-1};
    std::vector<std::string> points;
    handler->batch().insertTape.connect([&](std::wstring, bool) {
        ++tapes;
        return true;
    });
    handler->batch().clipTimecodes.connect([&](Vyn::Util::CTimeCode& in, Vyn::Util::CTimeCode& out, Vyn::Util::CTimeCode&) {
        points.push_back(in.ToString() + " " + out.ToString());
    });
    handler->batch().finished.connect([&](Errors::Error e) { finished = int(e); });
    ASSERT_EQ(handler->startBatchCapture({tapeClip(L"tapeA", L"10:00:00:00", 10), tapeClip(L"tapeB", L"10:00:01:00", 5)},
                                         Vyn::Util::tcf29_97, 0, 0, 2, false),
              Errors::NoError);
    EXPECT_EQ(handler->startBatchCapture({}, Vyn::Util::tcf29_97, 0, 0, 0, false), Errors::GeneralFailure);
    // Clip A: the writing ends before the deck reports the clip complete.
    ASSERT_EQ(sim->deckNotify(card, simDeckEvent, fourCC("pfce"), fourCC("noer")), 1);
    ASSERT_TRUE(sim->waitIdle(5000));
    ASSERT_EQ(deliver(0, 50), 50);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));
    ASSERT_TRUE(mediatest::waitUntil([&] { return handler->batch().state() == BatchCaptureState::WriteFinished; }));
    ASSERT_EQ(sim->deckNotify(card, simDeckEvent, fourCC("ccev"), fourCC("noer")), 1);
    ASSERT_TRUE(sim->waitIdle(5000));
    EXPECT_EQ(sim->callsNamed("IPlexaDeckControl::StartCapture"), 2u) << "clip B requested";
    // Clip B.
    ASSERT_EQ(sim->deckNotify(card, simDeckEvent, fourCC("pfce"), fourCC("noer")), 1);
    ASSERT_TRUE(sim->waitIdle(5000));
    ASSERT_EQ(deliver(50, 30), 30);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 2));
    ASSERT_EQ(sim->deckNotify(card, simDeckEvent, fourCC("ccev"), fourCC("noer")), 1);
    ASSERT_TRUE(sim->waitIdle(5000));
    ASSERT_TRUE(mediatest::waitUntil([&] { return finished >= 0; }));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(tapes, 1);
    EXPECT_EQ(points, (std::vector<std::string>{"09:59:59:28 10:00:00:11", "10:00:00:28 10:00:01:06"}));

    const struct {
        const char* name;
        int64_t from, to;
    } takes[] = {{"tapeA", 28, 42}, {"tapeB", 58, 67}};
    for (const auto& t : takes) {
        const std::string path = folder + "/" + t.name + ".mov";
        rectest::Probe probe = rectest::probe(path);
        ASSERT_TRUE(probe.ok) << t.name << ": " << probe.error;
        EXPECT_EQ(probe.video.value("nb_read_frames").toString().toInt(), int(t.to - t.from)) << t.name;
        const QStringList expected = generatorMd5(t.from, t.to);
        EXPECT_TRUE(frameMd5({"-i", QString::fromStdString(path)}) == expected) << t.name;
    }
}

// The program gives the card input its RGB preference directly (DPX asks for RGB pictures, which
// this card, delivering 2vuy alone, cannot give) while its capture node takes the card's handler
// on its own thread; whichever comes first, the node leaves the preference alone, so the answer
// for DPX is the same at every start. A configuration sent through the node goes to its handler.
TEST_F(CaptureSimRoad, TheRgbPreferenceGivenToTheInputOutlivesTheNodeTakingItsHandler)
{
    const ClipFormat dpx = roadFormat(ClipFormat::DPX, ImageFormat::R10B, kW, kH);
    DeviceInput* input = handler->getInput();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->supportsFormat(dpx)) << "without the preference 2vuy serves";

    // A start where the program's choice comes before the node takes the handler.
    node->destroyHub();
    node.reset();
    observer.reset();
    CaptureConfig rgb;
    rgb.rgb444 = 1;
    handler->setCaptureConfig(rgb);
    EXPECT_FALSE(input->supportsFormat(dpx));
    bindNode(roadFormat(ClipFormat::MOV, ImageFormat::YUV8Bit, kW, kH));
    EXPECT_FALSE(input->supportsFormat(dpx)) << "the node taking the handler reset the preference";

    node->postMessage(SetCaptureConfigMessage::create(CaptureConfig()));
    EXPECT_TRUE(input->supportsFormat(dpx));
}

TEST_F(CaptureSimRoad, AMissedInPointStopsWith27)
{
    CaptureParameters p;
    p.inPoint = Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf29_97, 9, 59, 59, 10);
    handler->captureStarting(makeClip(L"late"), p, false);
    handler->captureSerialTimecodeValid();
    ASSERT_EQ(deliver(11, 3), 3);
    EXPECT_FALSE(node->isCapturing());
    Errors::Error stopError = 0;
    for (const MessagePtr& m : observer->messages())
        if (m->type == MessageType::StopRecord)
            stopError = static_cast<StopRecordMessage*>(m.get())->param2;
    EXPECT_EQ(stopError, Errors::TimecodeControl);
    EXPECT_EQ(observer->count(MessageType::StartRecord), 0u);
}

TEST_F(CaptureSimRoad, AStreamTimeGapInATakeIsReported)
{
    handler->startRecord(makeClip(L"gap"), false);
    ASSERT_EQ(deliver(0, 10, 5, 2), 10);
    handler->stopRecord(0);
    ASSERT_TRUE(observer->waitForMessages(MessageType::FrameDropped, 1));
    node->flushMessageQueue();
    EXPECT_EQ(observer->count(MessageType::FrameDropped), 1u);
}

} // namespace

namespace {

// What the library's start-up installs: the writers, the writer's format and the chains; restored
// afterwards.
struct InstalledChains {
    InstalledChains() { registerFileFormats(); }
    ~InstalledChains()
    {
        Transcoding::setEncoderBuilder(encoder);
        Transcoding::setDecoderBuilder(decoder);
        Transcoding::setWriterFormatQuery(nullptr);
    }
    Transcoding::EncoderBuilder encoder = Transcoding::setEncoderBuilder(Transcoding::buildEncoderChain);
    Transcoding::DecoderBuilder decoder = Transcoding::setDecoderBuilder(Transcoding::buildDecoderChain);
};

std::shared_ptr<Clip> targetClip(const std::string& folder, const std::wstring& name, const ClipFormat& target,
                                 uint32_t container = ClipFormat::MOV)
{
    auto store = std::make_shared<MetaDataStore>();
    store->setFormat(target);
    store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
    store->setValue<std::wstring>(L"MediaLib:clipName", name);
    store->setValue<unsigned>(L"MediaLib:videoContainer", container);
    std::shared_ptr<Clip> clip;
    Clip::create(store, clip);
    return clip;
}

} // namespace

TEST_F(CaptureSimRoad, ATakeIntoAProResTargetIsEncodedOnTheWay)
{
    if (!rectest::haveTool("ffprobe") || !rectest::haveTool("ffmpeg"))
        FAIL() << "ffprobe or ffmpeg is not on PATH (scripts/install-deps installs them)";
    InstalledChains chains;
    auto recorder = MediaNode::create<Recorder>();
    node->setOutputNode(recorder);
    recorder->setOutputNode(observer);
    ASSERT_EQ(deliver(0, 6), 6);
    ASSERT_TRUE(mediatest::waitUntil([&] { return recorder->routedPackets() >= 12; }));
    ClipFormat target = node->getActiveFormat();
    target.image.type = ImageFormat::PRORES422;
    target.image.rowSize = 0;
    target.image.fourCC = 0;
    handler->startRecord(targetClip(folder, L"prores", target), false);
    ASSERT_EQ(deliver(6, 30), 30);
    ASSERT_TRUE(mediatest::waitUntil([&] { return recorder->routedPackets() >= 12 + 60; }));
    handler->stopRecord(0);
    ASSERT_EQ(deliver(36, 3), 3);
    ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, 1));

    const std::string path = folder + "/prores.mov";
    rectest::Probe p = rectest::probe(path);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.video.value("codec_tag_string").toString().toStdString(), "apcn");
    EXPECT_EQ(p.video.value("nb_read_frames").toString().toInt(), 30);
    const QString raw = writeGeneratorFrames(6, 36);
    const rectest::Tool psnr = rectest::runTool(
        "ffmpeg", {"-v", "info", "-i", QString::fromStdString(path), "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s",
                   "320x240", "-r", "30000/1001", "-i", raw, "-lavfi", "[0:v]format=uyvy422[a];[a][1:v]psnr",
                   "-f", "null", "-"});
    const std::string err = psnr.err;
    const size_t at = err.find("average:");
    ASSERT_NE(at, std::string::npos) << err;
    const std::string value = err.substr(at + 8, 6);
    EXPECT_TRUE(value.find("inf") == 0 || std::atof(value.c_str()) > 40.0) << err.substr(at, 60);
    RecordProperty("psnr", value);
}

// The card's 16 channels of 32-bit PCM into two channels of AAC beside the card's pictures, into
// a QuickTime movie and into an MP4 file: each writer describes stereo AAC at 48 kHz, and the two
// takes of the same frames decode to the same sound.
TEST_F(CaptureSimRoad, ATakeIntoAStereoAacTargetIsEncodedOnTheWay)
{
    if (!rectest::haveTool("ffprobe") || !rectest::haveTool("ffmpeg"))
        FAIL() << "ffprobe or ffmpeg is not on PATH (scripts/install-deps installs them)";
    InstalledChains chains;
    ClipFormat target = node->getActiveFormat();
    ASSERT_EQ(target.audio.channels, 16u);
    target.audio.type = AudioFormat::AAC;
    target.audio.channels = 2;
    target.audio.bigEndian = false;

    std::vector<QByteArray> sounds;
    size_t finishedTakes = 0;
    for (uint32_t container : {uint32_t(ClipFormat::MOV), uint32_t(ClipFormat::MP4)}) {
        const bool mov = container == ClipFormat::MOV;
        SCOPED_TRACE(mov ? "mov" : "mp4");
        // A recorder of its own for each take, fed the same 60 frames and their sound.
        auto recorder = MediaNode::create<Recorder>();
        node->setOutputNode(recorder);
        recorder->setOutputNode(observer);
        ASSERT_EQ(deliver(0, 6), 6);
        ASSERT_TRUE(mediatest::waitUntil([&] { return recorder->routedPackets() >= 12; }));
        handler->startRecord(targetClip(folder, L"aac", target, container), false);
        ASSERT_EQ(deliver(9, 60), 60);
        ASSERT_TRUE(mediatest::waitUntil([&] { return recorder->routedPackets() >= 12 + 120; }));
        handler->stopRecord(0);
        ASSERT_EQ(deliver(69, 3), 3);
        ASSERT_TRUE(observer->waitForMessages(MessageType::RecordFinished, ++finishedTakes));
        Errors::Error finished = Errors::GeneralFailure;
        for (const MessagePtr& m : observer->messages())
            if (m->type == MessageType::RecordFinished)
                finished = static_cast<RecordFinishedMessage*>(m.get())->param2;
        EXPECT_EQ(finished, Errors::NoError);
        node->setOutputNode(nullptr);

        const std::string path = folder + (mov ? "/aac.mov" : "/aac.mp4");
        rectest::Probe p = rectest::probe(path);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.audio.value("codec_name").toString().toStdString(), "aac");
        EXPECT_EQ(p.audio.value("channels").toInt(), 2);
        EXPECT_EQ(p.audio.value("sample_rate").toString().toInt(), 48000);
        // 60 frames at 29.97: 2.002 s, or 96096 sample frames, give or take the encoder's priming
        // and its last, whole packet of 1024.
        const double duration = p.audio.value("duration").toString().toDouble();
        EXPECT_NEAR(duration, 60 * 1001 / 30000.0, 2 * 1024 / 48000.0) << duration;
        const QByteArray decoded = rectest::decodedBytes(path, {"-map", "0:a", "-f", "s16le"});
        EXPECT_NEAR(double(decoded.size() / 4), 96096.0, 2048.0);
        EXPECT_EQ(p.video.value("nb_read_frames").toString().toInt(), 60);
        // The sound decodes without error.
        const rectest::Tool decode = rectest::runTool(
            "ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", "0:a", "-f", "null", "-"});
        EXPECT_EQ(decode.exitCode, 0) << decode.why;
        EXPECT_TRUE(decode.err.empty()) << decode.err;
        sounds.push_back(decoded);
    }
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FALSE(sounds[0].isEmpty());
    EXPECT_TRUE(sounds[0] == sounds[1]) << "the movie's sound is the MP4 file's";
}
