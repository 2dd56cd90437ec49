// The two encoded-stream handlers of the capture node over fake driver packets: H.264 blocks,
// the avcC, the paced queues and their start, end of stream and the recording's key frame;
// H.265 pictures, first-picture rules, timing and PCM audio; bad input of both.
#include "CaptureFakes.h"

#include <gtest/gtest.h>

using namespace capturetest;
using namespace MediaLib;

namespace {

// Driver times passed to the H.264 handler count in 1/720000 s, while videoTime and
// captureStartTime advance by 1001 per picture, so 2 * kFrame going in corresponds to 2002 coming
// out.
constexpr uint64_t kFrame = 24024; // 1001/30000 s in 1/720000 s

std::vector<uint8_t> sps() { return {0x67, 0x4D, 0x40, 0x1F, 0xAA, 0xBB}; }
std::vector<uint8_t> pps() { return {0x68, 0xEE, 0x3C, 0x80}; }
// The type goes in the low five bits and 0x20 sets a nonzero reference field. The result is 1 +
// extra bytes: unit(6) has 4 bytes, unit(9, 1) has 2, and unit(11, 0) is a bare header.
std::vector<uint8_t> unit(uint8_t type, size_t extra = 3) { std::vector<uint8_t> b{uint8_t(0x20 | type)}; b.resize(1 + extra, 0x11); return b; }

// Drives one handler through two entry points: block() feeds the path that assembles blocks at
// once, queue() and audio() feed the paced queues. The handler holds a raw pointer to d, so d is
// declared first and is destroyed last.
struct H264Fixture : ::testing::Test {
    void SetUp() override
    {
        pool = std::make_shared<MallocPool>();
        h = std::make_unique<VynStreamingHandler>();
        h->delegate = &d;
        h->bufferPool = pool;
        // The delegate and the pool are set before clear(). A test that changes d.format
        // afterwards has to call clear() again, as the interlaced one does.
        h->clear(d.format);
    }
    void TearDown() override
    {
        // The handler goes first so that the packets it still holds are released. A count above
        // zero after that is a reference that was taken and never given back.
        h.reset();
        EXPECT_EQ(liveFakes().load(), 0);
    }
    // One unit through the block side.
    void block(const std::vector<uint8_t>& bytes, uint64_t time)
    {
        // The local reference ends with the call, so a unit outlives this helper only if the
        // handler took its own reference.
        Ref<FakeNal> n(new FakeNal(bytes, time));
        h->h264NALPacketArrived(n.get());
    }
    // One unit through the queue side.
    void queue(const std::vector<uint8_t>& bytes, uint64_t time)
    {
        Ref<FakeNal> n(new FakeNal(bytes, time));
        h->streamingH264NALPacketArrived(n.get());
    }
    void audio(uint64_t time, std::vector<uint8_t> bytes = adts())
    {
        Ref<FakeAudio> a(new FakeAudio(std::move(bytes), time));
        bool eos = false;
        // The handler can report the end of the stream through eos. The helper then hands a null
        // packet to the video entry, so the end is processed on the video side.
        h->streamingH264AudioPacketArrived(a.get(), eos);
        if (eos)
            h->streamingH264NALPacketArrived(nullptr);
    }
    // Delimiter, SPS, PPS, SEI and IDR slice, all at one time. Nothing here closes the block: it
    // is delivered only when a later delimiter or an end of stream unit arrives.
    void keyFrame(uint64_t t, bool viaQueue)
    {
        for (auto u : {unit(9, 1), sps(), pps(), unit(6), unit(5)})
            viaQueue ? queue(u, t) : block(u, t);
    }
    void otherFrame(uint64_t t, bool viaQueue)
    {
        for (auto u : {unit(9, 1), unit(6), unit(1)})
            viaQueue ? queue(u, t) : block(u, t);
    }

    FakeDelegate d;
    std::shared_ptr<MallocPool> pool;
    std::unique_ptr<VynStreamingHandler> h;
};

TEST_F(H264Fixture, ProgressiveKeyBlockHasFourUnitsAndBuildsTheAvcC)
{
    keyFrame(0, false);
    // All five units are in, but the block is still open, so no flags are set until the next
    // delimiter.
    EXPECT_EQ(h->blockFlags, 0u);
    block(unit(9, 1), kFrame);
    ASSERT_EQ(h->blockFlags, 2u);
    EXPECT_TRUE(h->codecReady);
    EXPECT_EQ(d.nodeInits, 1);
    // 4 units with their length prefixes: SPS 6, PPS 4, SEI 4, IDR 4.
    EXPECT_EQ(h->blockData->size, 6u + 4 + 4 + 4 + 16);
    // Bytes 1 to 3 repeat the SPS bytes 4D 40 1F after its header. 0xFF announces 4-byte unit
    // lengths and 0xE1 one SPS; then come the 16-bit length 6 with the SPS, a count of one PPS,
    // and the length 4 with the PPS.
    const std::vector<uint8_t> expected{1, 0x4D, 0x40, 0x1F, 0xFF, 0xE1, 0, 6, 0x67, 0x4D, 0x40, 0x1F, 0xAA, 0xBB,
                                        1, 0, 4, 0x68, 0xEE, 0x3C, 0x80};
    ASSERT_TRUE(h->codecDescriptor.data);
    EXPECT_EQ(h->codecDescriptor.kind, 1u);
    EXPECT_EQ(std::vector<uint8_t>(h->codecDescriptor.data->data,
                                   h->codecDescriptor.data->data + h->codecDescriptor.data->size),
              expected);
    ASSERT_EQ(d.decoder->arrivals().size(), 1u);
    auto& data = d.decoder->arrivals()[0].packet->data(3);
    EXPECT_EQ(data.format.image.type, ImageFormat::H264);
    EXPECT_EQ(data.time.value, 0);
    EXPECT_TRUE(d.recorder->arrivals().empty()); // nothing is being written
}

TEST_F(H264Fixture, InterlacedKeyBlockKeepsTheMiddleDelimiter)
{
    d.format.image.fieldOrder = 2;
    h->clear(d.format);
    // Two fields make one block. The first delimiter is left out and the last only closes it, but
    // the one between the fields stays: seven units of 28 bytes in total, plus seven 4-byte
    // lengths, give 56.
    for (auto u : {unit(9, 1), sps(), pps(), unit(6), unit(5), unit(9, 1), unit(6), unit(1), unit(9, 1)})
        block(u, 0);
    ASSERT_EQ(h->blockFlags, 2u);
    EXPECT_EQ(h->blockData->size, (6u + 4 + 4 + 4 + 2 + 4 + 4) + 7 * 4);
}

TEST_F(H264Fixture, DroppedBlocksStillAdvanceTheDecodeTime)
{
    keyFrame(0, false);
    block(unit(9, 1), kFrame); // key block delivered, videoTime 0
    EXPECT_EQ(h->videoTime, 0);
    // The second slice makes this block invalid for progressive video, so it is dropped with flags
    // 0. Its picture time still passes, taking videoTime from 0 to 1001, or later pictures would
    // be stamped too early.
    for (auto u : {unit(6), unit(1), unit(1)}) // two slices in a progressive block
        block(u, kFrame);
    block(unit(9, 1), 2 * kFrame);
    EXPECT_EQ(h->blockFlags, 0u);
    EXPECT_EQ(h->videoTime, 1001);
    // This starts with a delimiter right after the one that closed the dropped block. The empty
    // stretch between them is not counted as a picture, otherwise videoTime would end at 3003
    // instead of 2002.
    otherFrame(2 * kFrame, false);
    block(unit(9, 1), 3 * kFrame);
    // A delivered block that is not a key block carries 18, a key block carries 2, and 0 means
    // that nothing was delivered.
    EXPECT_EQ(h->blockFlags, 18u);
    EXPECT_EQ(h->videoTime, 2002);
}

// Bad or short parameter sets keep the codec not ready; damaged units are dropped.
struct BadUnitCase {
    const char* name;
    std::vector<std::vector<uint8_t>> units;
    bool ready;
};

TEST_F(H264Fixture, ParameterSetsAndDamagedUnits)
{
    // An empty unit is skipped, so the "0 bytes" case is really one without a PPS. 0xA5 is the IDR
    // header 0x25 with the top bit set. An SPS of 70000 bytes cannot be described by the avcC's
    // 16-bit length.
    const std::vector<BadUnitCase> cases{
        {"sps without pps", {sps(), unit(6), unit(5)}, false},
        {"sps of 3 bytes", {{0x67, 0x4D, 0x40}, pps(), unit(6), unit(5)}, false},
        {"pps of 0 bytes after header", {sps(), {}, unit(6), unit(5)}, false},
        {"forbidden bit on the idr", {sps(), pps(), unit(6), {0xA5, 1, 2}}, false},
        {"empty units ignored", {{}, sps(), {}, pps(), unit(6), unit(5)}, true},
        {"oversized sps", {[] { auto s = sps(); s.resize(70000, 0); return s; }(), pps(), unit(5)}, false},
        {"no sps: never ready", {pps(), unit(6), unit(5)}, false},
    };
    for (const auto& c : cases) {
        // Without this reset, a codec made ready by one case would still be ready in the next.
        h->clear(d.format);
        for (const auto& u : c.units)
            block(u, 0);
        block(unit(9, 1), kFrame);
        EXPECT_EQ(h->codecReady, c.ready) << c.name;
        EXPECT_EQ(h->blockFlags != 0, c.ready) << c.name;
    }
}

TEST_F(H264Fixture, OversizedUnitDropsTheBlock)
{
    keyFrame(0, false);
    block(unit(9, 1), kFrame);
    // The header byte comes on top of extra, so this unit is exactly one byte over the limit.
    block(unit(1, VynStreamingHandler::kMaxUnitSize), kFrame);
    block(unit(9, 1), 2 * kFrame);
    EXPECT_EQ(h->blockFlags, 0u);
    pool->failAlloc = true;
    otherFrame(2 * kFrame, false);
    block(unit(9, 1), 3 * kFrame);
    EXPECT_EQ(h->blockFlags, 0u);
    // Both lost blocks count, the oversized one (1001) and the one whose buffer could not be
    // allocated (2002).
    EXPECT_EQ(h->videoTime, 2002);
}

TEST_F(H264Fixture, BlockWithoutBoundariesIsBounded)
{
    keyFrame(0, false);
    // With no delimiter to close it, the block would grow for as long as units arrive. The loop
    // goes past the limit, and the count must stop there while the loss is reported to the
    // delegate.
    for (size_t i = 0; i < VynStreamingHandler::kMaxBlockUnits + 10; ++i)
        block(unit(6), 0);
    EXPECT_EQ(h->blockUnitCount(), VynStreamingHandler::kMaxBlockUnits);
    ASSERT_FALSE(d.streamErrors.empty());
    EXPECT_EQ(d.streamErrors.front(), Errors::FrameDropped);
}

TEST_F(H264Fixture, RecordingWaitsForAKeyBlockAndEndOfStreamStopsIt)
{
    keyFrame(0, false);
    block(unit(9, 1), kFrame); // key block 0, not writing
    d.inProgress = true;
    h->waitForKeyFrame = true;
    // The writer is asked to start at the first block seen while a capture is in progress, even a
    // non-key one. That block still reaches the decoder, but the recorder gets nothing until a key
    // block clears waitForKeyFrame.
    otherFrame(kFrame, false);
    block(unit(9, 1), 2 * kFrame); // non-key block: start asked, recorder skipped
    EXPECT_EQ(d.starts, 1);
    EXPECT_TRUE(d.recorder->arrivals().empty());
    EXPECT_EQ(d.decoder->arrivals().size(), 2u);
    keyFrame(2 * kFrame, false);
    block(unit(9, 1), 3 * kFrame);
    ASSERT_EQ(d.recorder->arrivals().size(), 1u);
    EXPECT_FALSE(h->waitForKeyFrame);
    // The key block is the third picture, so its time is 2 * 1001 = 2002, and the recording counts
    // from there.
    EXPECT_EQ(h->captureStartTime, 2002u);
    otherFrame(3 * kFrame, false);
    // The end of stream unit closes the open block as a delimiter would. That block has to reach
    // the recorder before the stop is requested, which is why two arrivals are expected along with
    // one stop.
    block(unit(11, 0), 3 * kFrame); // end of stream after the last block
    EXPECT_EQ(d.recorder->arrivals().size(), 2u);
    ASSERT_EQ(d.stops.size(), 1u);
    EXPECT_EQ(d.stops[0], Errors::NoError);
}

TEST_F(H264Fixture, QueueStartsOnACompleteGopWithTenAudioPackets)
{
    keyFrame(0, true);
    otherFrame(kFrame, true);
    keyFrame(2 * kFrame, true); // the second IDR completes the group
    for (int i = 0; i < 9; ++i)
        audio(uint64_t(i) * VynStreamingHandler::kAudioPacketLength);
    EXPECT_FALSE(h->queueTimesReady);
    audio(9 * VynStreamingHandler::kAudioPacketLength);
    EXPECT_FALSE(h->queueTimesReady); // audio alone does not start it
    // Both conditions now hold, a group closed by a second IDR and ten audio packets, but only a
    // video unit triggers the start. Playout begins at the first IDR's time, 0, and this same call
    // already releases one interval.
    queue(unit(9, 1), 3 * kFrame);
    EXPECT_TRUE(h->queueTimesReady);
    EXPECT_EQ(h->playoutTime, 0u + kFrame); // one interval released per later packet
    queue(unit(6), 3 * kFrame);
    EXPECT_EQ(h->playoutTime, 2 * kFrame);
    EXPECT_EQ(d.decoder->arrivals().empty(), false);
}

TEST_F(H264Fixture, QueueWithoutIdrKeepsOnlyTheNewestFrame)
{
    for (int i = 0; i < 12; ++i)
        audio(uint64_t(i) * VynStreamingHandler::kAudioPacketLength);
    // Enough audio is waiting, but without an IDR there is no point to start from. The units of
    // time 0 are therefore discarded when those of kFrame arrive, and one of the twelve audio
    // packets goes too.
    otherFrame(0, true);
    otherFrame(kFrame, true);
    EXPECT_FALSE(h->queueTimesReady);
    EXPECT_EQ(h->videoQueueLength(), 3u); // only the units of the newest time stay
    EXPECT_EQ(h->audioQueueLength(), 12u - 1);
}

TEST_F(H264Fixture, EndOfStreamWithoutAudioFlushes)
{
    keyFrame(0, true);
    otherFrame(kFrame, true);
    keyFrame(2 * kFrame, true);
    for (int i = 0; i < 10; ++i)
        audio(uint64_t(i) * VynStreamingHandler::kAudioPacketLength);
    // The group and the ten audio packets are already there, so these video units are what starts
    // the playout.
    otherFrame(3 * kFrame, true);
    ASSERT_TRUE(h->queueTimesReady);
    h->flushStreamingQueues(false);
    queue(unit(11, 0), 4 * kFrame); // no audio queued: flush at once
    EXPECT_EQ(h->videoQueueLength(), 0u);
}

TEST_F(H264Fixture, VideoQueueIsBoundedWhenAudioNeverComes)
{
    for (uint64_t f = 0; f < 700; ++f)
        otherFrame(f * kFrame, true);
    // Each frame queues three units, so the bound is three times the number of frames that fit in
    // the allowed span, plus one frame at its edge. The 700 frames cover about 23 s and must
    // exceed that span for the error below to appear.
    EXPECT_LE(h->videoQueueLength(), 3 * (VynStreamingHandler::kMaxVideoQueueSpan / kFrame + 1));
    ASSERT_FALSE(d.streamErrors.empty());
    EXPECT_EQ(d.streamErrors.front(), Errors::FrameDropped);
}

TEST_F(H264Fixture, BadAudioIsNotQueued)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    auto crc = adts(1);
    crc[1] = 0xF0; // CRC present: 9-byte header, only 8 bytes here
    // Six bytes are less than the 7-byte ADTS header, and 0xFE breaks the sync word that starts
    // it.
    const std::vector<Case> cases{
        {"empty", {}, false},
        {"one byte", {0xFF}, false},
        {"six bytes", {0xFF, 0xF1, 0, 0, 0, 0}, false},
        {"no sync", {0xFE, 0xF1, 0, 0, 0, 0, 0, 0}, false},
        {"crc frame too short", crc, false},
        {"good", adts(), true},
    };
    for (const auto& c : cases) {
        // The queue is not emptied between cases, so each one is judged by how much the length
        // changes.
        const size_t before = h->audioQueueLength();
        audio(0, c.bytes);
        EXPECT_EQ(h->audioQueueLength() - before, c.taken ? 1u : 0u) << c.name;
    }
}

// H.265.

struct H265Fixture : ::testing::Test {
    void SetUp() override
    {
        d.format.container = ClipFormat::MOV;
        // 2002/120000 s per picture, and the times given to nal() count in the same 1/120000 s.
        // Two channels of 32-bit PCM make 8 bytes per sample frame, which pcm() relies on.
        d.format.frameDuration = 2002;
        d.format.frameDurationScale = 120000;
        d.format.image.type = ImageFormat::HEVC;
        d.format.audio.type = AudioFormat::pcm32bit;
        d.format.audio.channels = 2;
        pool = std::make_shared<MallocPool>();
        h = std::make_unique<PlexaEncoderHandler>();
        h->delegate = &d;
        h->bufferPool = pool;
        h->clear(d.format);
    }
    void TearDown() override
    {
        h.reset();
        // The sinks keep the packets they received, so they are released before the count;
        // otherwise a driver packet still held by one of them would look like a leak.
        d.recorder.reset();
        d.decoder.reset();
        EXPECT_EQ(liveFakes().load(), 0);
    }
    void nal(unsigned type, int64_t time, bool first = true, size_t extra = 4)
    {
        Ref<FakeH265> n(new FakeH265(hevcUnit(type, first, extra), time));
        h->plexaVideoPacketArrived(n.get());
    }
    // sampleTime counts audio samples, not 1/120000 s; one sample is 2.5 of the video units.
    void pcm(int64_t sampleTime, size_t frames = 100)
    {
        Ref<FakeEncoderAudio> a(new FakeEncoderAudio(std::vector<uint8_t>(frames * 8, 1), sampleTime));
        h->plexaAudioPacketArrived(a.get());
    }
    // VPS, SPS, PPS and an IDR slice. The picture stays open until a unit that starts the next one
    // arrives.
    void keyPicture(int64_t t)
    {
        nal(32, t);
        nal(33, t);
        nal(34, t);
        nal(19, t);
    }

    FakeDelegate d;
    std::shared_ptr<MallocPool> pool;
    std::unique_ptr<PlexaEncoderHandler> h;
};

TEST_F(H265Fixture, FirstPictureRules)
{
    struct Case {
        const char* name;
        std::vector<unsigned> units;
        std::vector<unsigned> kept;
    };
    // These rules hold until the first picture is complete. A repeated parameter set removes the
    // queued one and is itself discarded, so 32, 33, 34, 32 leaves 33, 34. A slice of type 1
    // cannot begin decoding and is skipped without disturbing what is already collected.
    const std::vector<Case> cases{
        {"repeated vps removes the first", {32, 33, 34, 32}, {33, 34}},
        {"non random access picture discarded", {32, 1, 33}, {32, 33}},
        {"idr kept with its parameters", {32, 33, 34, 19}, {32, 33, 34, 19}},
        {"reserved picture units are all kept", {12, 12}, {12, 12}},
    };
    for (const auto& c : cases) {
        h->clear(d.format);
        for (unsigned t : c.units)
            nal(t, 0);
        EXPECT_EQ(h->collectedTypes(), c.kept) << c.name;
        EXPECT_FALSE(h->codecReady) << c.name;
    }
}

TEST_F(H265Fixture, PicturesAreGroupedAndTimed)
{
    // The 7 extra units of time show that picture times snap to whole frames: 10017 becomes 5 *
    // 2002 = 10010.
    keyPicture(2002 * 5 + 7);
    nal(35, 2002 * 6); // completes the key picture
    ASSERT_TRUE(h->codecReady);
    EXPECT_EQ(h->frameFlags, 2u);
    EXPECT_EQ(h->frameTime, 2002 * 5);
    EXPECT_EQ(h->frameDisplayTime, 2002 * 5);
    nal(1, 2002 * 6, true);
    // Without the first-slice mark this slice joins the open picture, which then holds the
    // delimiter and two slices.
    nal(1, 2002 * 6, false);
    nal(35, 2002 * 7);
    EXPECT_EQ(h->frameFlags, 18u);
    EXPECT_EQ(h->frameTime, 2002 * 6);
    // 35 + two slices, each 7 bytes with a 4-byte length.
    EXPECT_EQ(h->frameData->size, 3u * (7 + 4));
    nal(1, 2002 * 7, true);
    // This closes the picture at 2002 * 7 although the unit is not marked as a first slice, giving
    // the third arrival at the decoder.
    nal(19, 2002 * 8, false); // a random-access unit always starts a picture
    EXPECT_EQ(h->frameFlags, 18u);
    EXPECT_EQ(d.decoder->arrivals().size(), 3u);
}

TEST_F(H265Fixture, DelimiterBeforeEveryPictureLosesThePictureAfterTheFirst)
{
    nal(35, 0);
    keyPicture(0);
    nal(35, 2002); // removes the queued delimiter, discarded
    nal(1, 2002);  // discarded: still before the first picture
    EXPECT_FALSE(h->codecReady);
    // The previous delimiter took the queued one out with it, so this one finds none of its kind
    // and can close the key picture. The picture at 2002 never gets through.
    nal(35, 4004); // completes the key picture
    EXPECT_TRUE(h->codecReady);
    EXPECT_EQ(h->frameFlags, 2u);
}

TEST_F(H265Fixture, EndOfBitstreamCompletesThePictureAndStopsTheRecording)
{
    keyPicture(0);
    nal(35, 2002);
    d.inProgress = true;
    h->waitForKeyFrame = true;
    nal(1, 2002);
    // Type 37 closes the picture made of the delimiter and the slice, which is enough to ask for
    // the start, then stops the recording and leaves nothing collected.
    nal(37, 4004);
    EXPECT_EQ(d.starts, 1);
    EXPECT_TRUE(d.recorder->arrivals().empty()); // not a key picture
    ASSERT_EQ(d.stops.size(), 1u);
    EXPECT_TRUE(h->collectedTypes().empty());
}

TEST_F(H265Fixture, OversizedAndShortUnits)
{
    keyPicture(0);
    nal(35, 2002);
    ASSERT_TRUE(h->codecReady);
    nal(1, 2002, true, PlexaEncoderHandler::kMaxUnitSize);
    nal(35, 4004);
    EXPECT_EQ(h->frameFlags, 0u); // dropped
    // The dropped picture still sets frameTime, so the time line has no hole.
    EXPECT_EQ(h->frameTime, 2002);
    {
        // The two bytes are only the unit header, so there is no slice data to read the
        // first-slice mark from.
        Ref<FakeH265> tiny(new FakeH265({0x02, 0x01}, 4004)); // slice of 2 bytes
        h->plexaVideoPacketArrived(tiny.get());
        Ref<FakeH265> bad(new FakeH265(hevcUnit(1), 4004));
        bad->failType = true;
        h->plexaVideoPacketArrived(bad.get());
    }
    EXPECT_EQ(h->collectedTypes(), std::vector<unsigned>{35});
    Ref<FakeH265> gap(new FakeH265(hevcUnit(1), 4004, plexaPacketTypeStreamInterrupted));
    h->plexaVideoPacketArrived(gap.get());
    // Exactly one error: the interrupted stream is reported, while the oversized, short and
    // unreadable units before it were dropped without a stream error.
    ASSERT_EQ(d.streamErrors.size(), 1u);
    EXPECT_EQ(d.streamErrors[0], Errors::FrameDropped);
}

TEST_F(H265Fixture, OnlyTheLastAudioBeforeTheRecordingSurvives)
{
    pcm(0); // before the first picture: ignored
    EXPECT_FALSE(h->pendingAudio);
    keyPicture(0);
    nal(35, 2002);
    d.inProgress = true;
    h->waitForKeyFrame = true;
    nal(1, 2002);
    nal(35, 4004); // writing now, waiting for a key picture
    pcm(1600);
    // Only one packet is held while the key picture is awaited. 1601 is the last sample time
    // before the start at 4004, since 1602 * 2.5 is already 4005.
    pcm(1601); // replaces the first
    keyPicture(4004);
    nal(35, 6006); // key picture: recorded, captureStartTime 4004
    EXPECT_EQ(h->captureStartTime, 4004);
    pcm(2000); // 2000 samples = 5000 in 120000: pending 1601 (4002.5) is too early
    auto arrivals = d.recorder->arrivals();
    // One key picture and one audio packet; the held packet is discarded when the next one
    // arrives.
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[1].packet->data(3).time.value, 2000);
    EXPECT_EQ(arrivals[1].packet->data(3).sampleCount, 100u);
}

TEST_F(H265Fixture, AudioWithoutSampleSizeIsDropped)
{
    keyPicture(0);
    nal(35, 2002);
    // AAC has no fixed size per sample, and zero channels give a frame of zero bytes, so no sample
    // count can be derived from the packet length. The format changes without a clear(), so the
    // handler has to notice it when the packet arrives.
    for (auto f : {std::pair<uint32_t, uint32_t>{AudioFormat::AAC, 2}, {AudioFormat::pcm16bit, 0}}) {
        d.format.audio.type = f.first;
        d.format.audio.channels = f.second;
        const size_t before = d.decoder->arrivals().size();
        pcm(100);
        EXPECT_EQ(d.decoder->arrivals().size(), before);
        EXPECT_FALSE(h->pendingAudio);
    }
}

} // namespace
