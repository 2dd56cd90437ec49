// The audio meter node: the level formula over every sample format and byte order, block sizes
// from the window (initial and after a timeline change), direct and delayed hand-over with
// pruning, resets and the housekeeping release, pass-through of every packet, and packets that
// lie about their sizes (metered only within their buffer, never read past).
#include "MediaBuffer.h"
#include "MediaTimeLine.h"
#include "NodeTestSupport.h"
#include "PlexaAPI.h"
#include "PlexaVideoFrameWrapper.h"
#include "VUMeterNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

// The level of a peak as a fraction of full scale, written out from the formula.
double expectedLevel(double p)
{
    // The logarithm of 0 is replaced by -1000, which the floor of -60 dB then turns into level 0.
    // A peak of 0.1 gives -20 dB and 66.67, and a peak of 1 gives 100. There is no upper clamp, so
    // a peak just above 1 lands just above 100.
    double d = p > 0 ? 20 * std::log10(p) : -1000;
    return (std::max(d, -60.0) / 60 + 1) * 100;
}

void putSample(uint8_t* at, int64_t v, uint32_t bytes, bool big)
{
    // k counts from the lowest byte, and big-endian mirrors its position. 3277 is 0x0CCD, stored
    // as CD 0C in little-endian and 0C CD in big-endian. The cast to uint64_t makes the shift of a
    // negative sample well defined.
    for (uint32_t k = 0; k < bytes; ++k) {
        uint8_t b = uint8_t(uint64_t(v) >> (8 * k));
        at[big ? bytes - 1 - k : k] = b;
    }
}

uint32_t typeOf(uint32_t bytes)
{
    return bytes == 2 ? AudioFormat::pcm16bit : bytes == 3 ? AudioFormat::pcm24bit : AudioFormat::pcm32bit;
}

// An audio packet of frames sample frames; channel c holds peak[c] once per 48 frames (else 0).
std::shared_ptr<MediaPacket> audioPacket(uint32_t bytes, bool big, uint32_t frames, std::vector<int64_t> peak,
                                         MediaTime time = MediaTime(0, 3000), uint32_t rate = 48000,
                                         int64_t bufferFrames = -1)
{
    const uint32_t channels = uint32_t(peak.size());
    auto p = MediaPacket::create(1, 0, MediaData::audio, MediaPacket::MetaData());
    MediaData& d = p->insertDataStream(0, time);
    d.format.audio.type = typeOf(bytes);
    d.format.audio.channels = channels;
    d.format.audio.sampleRate = rate;
    d.format.audio.bigEndian = big;
    d.sampleCount = frames;
    // bufferFrames sets the real buffer size apart from the sampleCount claimed above, which is
    // how the tests build packets that promise more than they hold. The default of -1 makes the
    // two agree.
    const uint64_t held = bufferFrames < 0 ? frames : uint64_t(bufferFrames);
    auto b = MallocBuffer::alloc(std::max<uint64_t>(1, held * channels * bytes));
    std::memset(b->data, 0, b->size);
    // Peaks sit at frames 0, 48, 96 and so on, so any stretch of 48 frames or more contains one
    // and every metered block reaches the full peak.
    for (uint64_t f = 0; f < held; f += 48)
        for (uint32_t c = 0; c < channels; ++c)
            putSample(b->data + (f * channels + c) * bytes, peak[c], bytes, big);
    // At least one byte was allocated, so an empty buffer is made by setting its size to 0
    // afterwards.
    if (held == 0)
        b->size = 0;
    d.setData(b);
    return p;
}

class Meter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The meter starts in direct mode with id 7, so in that mode the callback has run by the
        // time newPacket returns and the tests can look at the result at once.
        meter = MediaNode::create<VUMeterNode>(
            [this](const std::vector<double>& l, int id) {
                std::lock_guard<std::mutex> g(lock);
                calls.push_back(l);
                ids.push_back(id);
            },
            true, 7);
        sink = MediaNode::create<mediatest::SinkNode>();
        meter->setOutputNode(sink);
    }
    void TearDown() override { meter->destroyHub(); }

    // Hands out the calls since the last take and clears them, so each check sees only its own
    // packets. ids is not cleared.
    std::vector<std::vector<double>> taken()
    {
        std::lock_guard<std::mutex> g(lock);
        auto out = calls;
        calls.clear();
        return out;
    }
    // The frame duration over its scale becomes the meter's window. Tests read the effect right
    // after the post, so they rely on the message being handled before postMessage returns.
    void timeline(int64_t duration, int64_t scale)
    {
        ClipFormat f;
        f.frameDuration = duration;
        f.frameDurationScale = scale;
        meter->postMessage(TimeLineChangedMessage::create(TimeLine::create(f)));
    }

    std::shared_ptr<VUMeterNode> meter;
    std::shared_ptr<mediatest::SinkNode> sink;
    std::mutex lock;
    std::vector<std::vector<double>> calls;
    std::vector<int> ids;
};

// sample is in units of the sample's own width, and level is the expected reading on the scale of
// 0 to 100.
struct LevelCase {
    uint32_t bytes;
    bool big;
    int64_t sample;
    double level;
};

class MeterLevels : public Meter, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MeterLevels, FollowTheFormulaOnEveryChannel)
{
    const LevelCase& c = GetParam();
    // Channel 0 the case's sample, channel 1 silent, channel 2 the negated sample (when it fits).
    int64_t neg = -c.sample;
    // The largest positive value for the width, 32767 for 2 bytes. Negating -32768 gives 32768,
    // which does not fit and is lowered to 32767. In int64_t even the negation of INT32_MIN cannot
    // overflow.
    const int64_t max = (int64_t(1) << (8 * c.bytes - 1)) - 1;
    if (neg > max)
        neg = max;
    // The initial window of 100/3000 s holds 1600 sample frames at 48000 Hz, so this packet makes
    // exactly one block and one call.
    meter->newPacket(audioPacket(c.bytes, c.big, 1600, {c.sample, 0, neg}));
    auto l = taken();
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(l[0].size(), 3u);
    EXPECT_NEAR(l[0][0], c.level, 0.1);
    EXPECT_NEAR(l[0][1], 0.0, 1e-9);
    // Wider samples are scaled down to 16-bit units and divided by 32767. Full scale in 24 bits is
    // 8388607 / 256 / 32767, slightly above 1, which is why the table expects 100.0004 there.
    const double scale = c.bytes == 2 ? 1.0 / 32767 : c.bytes == 3 ? 1.0 / 256 / 32767 : 1.0 / 65536 / 32767;
    EXPECT_NEAR(l[0][2], expectedLevel(double(std::llabs(neg)) * scale), 0.1);
    EXPECT_EQ(ids, std::vector<int>{7});
    EXPECT_EQ(sink->arrivals().size(), 1u);
}

// The 16-bit samples 32 and 33 lie on either side of the floor: 32 / 32767 is -60.21 dB and is
// clamped to 0, while 33 / 32767 is -59.94 dB and stays just above it.
INSTANTIATE_TEST_SUITE_P(
    Formats, MeterLevels,
    ::testing::Values(LevelCase{2, false, 3277, 66.67}, LevelCase{2, true, 3277, 66.67},
                      LevelCase{2, false, -32768, 100.0004}, LevelCase{2, true, 32767, 100.0},
                      LevelCase{2, false, 33, 0.08}, LevelCase{2, true, 32, 0.0},
                      LevelCase{3, false, 838861, 66.67}, LevelCase{3, true, 838861, 66.67},
                      LevelCase{3, true, 0x7FFFFF, 100.0004}, LevelCase{3, false, -0x800000, 100.0004},
                      LevelCase{4, false, 214748365, 66.67}, LevelCase{4, true, 214748365, 66.67},
                      LevelCase{4, false, INT32_MIN, 100.0004}, LevelCase{4, true, 2147483647, 100.0004}));

TEST_F(Meter, BlocksFollowTheWindow)
{
    EXPECT_EQ(meter->window(), MediaTime(100, 3000));
    struct {
        uint32_t frames;
        size_t blocks;
    } initial[] = {{3200, 2}, {1650, 1}, {1665, 2}, {1664, 1}, {64, 0}, {65, 1}};
    for (auto& c : initial) {
        // A block is 1600 frames, and a remainder counts as a block only when it is longer than 64
        // frames: 1665 leaves 65 and gives two blocks, 1664 leaves 64 and gives one.
        meter->newPacket(audioPacket(2, false, c.frames, {1000, 1000}));
        EXPECT_EQ(taken().size(), c.blocks) << c.frames;
    }
    timeline(1001, 30000);
    EXPECT_EQ(meter->window(), MediaTime(1001, 30000));
    // The block size comes from whole blocks per second: 30000 / 1001 gives 29, and 48000 / 29
    // gives 1655. So 3310 frames are exactly two blocks, and 1655 + 64 is one block with a
    // remainder too short to count.
    meter->newPacket(audioPacket(2, false, 3310, {1000}));
    EXPECT_EQ(taken().size(), 2u);
    meter->newPacket(audioPacket(2, false, 1655 + 64, {1000}));
    EXPECT_EQ(taken().size(), 1u);
    // A window of 0 or longer than a second is not taken.
    timeline(0, 30000);
    // 30001/30000 is just over a second and is refused, while 1/1 below is exactly a second and is
    // accepted, so the upper limit is inclusive.
    timeline(30001, 30000);
    EXPECT_EQ(meter->window(), MediaTime(1001, 30000));
    timeline(1, 1);
    EXPECT_EQ(meter->window(), MediaTime(1, 1));
}

TEST_F(Meter, DelayedModeHandsOverAndPrunes)
{
    meter->setDirectUpdate(false);
    meter->newPacket(audioPacket(2, false, 4800, {3277}, MediaTime(0, 3000)));
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(meter->storedLevels(), 3u); // keys 0, 100, 200
    // Time 149 lies in the block that starts at 100. That entry is handed over and the older one
    // at 0 is pruned, leaving 100 and 200.
    MediaTime t(149, 3000);
    meter->drawDelayed(t);
    auto l = taken();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NEAR(l[0][0], 66.67, 0.1);
    EXPECT_EQ(meter->storedLevels(), 2u);
    meter->drawDelayed(t); // the entry handed over stays
    EXPECT_EQ(taken().size(), 1u);
    // By 400 the last block, 200 to 300, is over. Nothing is shown, and all the stored entries are
    // dropped as too old.
    MediaTime late(400, 3000);
    meter->drawDelayed(late);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(meter->storedLevels(), 0u);
    // Another timescale is taken into the window's.
    meter->newPacket(audioPacket(2, false, 1600, {3277}, MediaTime(120000, 120000)));
    // 120000/120000 is one second, the same as 3000/3000 in the window's scale, so the lookup must
    // convert before it compares keys.
    MediaTime sameInOtherScale(120000, 120000);
    meter->drawDelayed(sameInOtherScale);
    EXPECT_EQ(taken().size(), 1u);
}

TEST_F(Meter, ResetsRetireAndHousekeepingFrees)
{
    meter->setDirectUpdate(false);
    meter->newPacket(audioPacket(2, false, 1600, {3277}));
    // With false the display is cleared by an empty vector, but the stored levels stay. With true,
    // below, they are moved to the retired sets as well.
    meter->postMessage(PlaybackStoppedMessage::create(false, MediaTime()));
    auto l = taken();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].empty());
    EXPECT_EQ(meter->storedLevels(), 1u);
    EXPECT_EQ(meter->retiredSets(), 0u);
    meter->postMessage(PlaybackStoppedMessage::create(true, MediaTime()));
    EXPECT_EQ(taken().size(), 1u);
    EXPECT_EQ(meter->storedLevels(), 0u);
    EXPECT_EQ(meter->retiredSets(), 1u);
    meter->postMessage(MessageType::WaitForStop);
    meter->postMessage(DeviceModeChangedMessage::create(0, 0));
    meter->postMessage(UpdateTimeLineMessage::create({}));
    timeline(1001, 30000);
    // Each of the four messages above retires a set, even though nothing was stored any more: 1 +
    // 4 = 5. The sets stay until the housekeeping message frees them.
    EXPECT_EQ(meter->retiredSets(), 5u);
    meter->postMessage(MessageType::HousekeepingTimer);
    EXPECT_EQ(meter->retiredSets(), 0u);
}

TEST_F(Meter, OtherPacketsPassUnmetered)
{
    // Four reasons not to meter: an 8-bit format, a stream marked with an error, a video stream,
    // and a packet with no streams. All must still reach the sink.
    auto eight = audioPacket(2, false, 1600, {3277});
    eight->data(-1).format.audio.type = AudioFormat::pcm8bit;
    auto failed = audioPacket(2, false, 1600, {3277});
    failed->data(-1).setError(Errors::CodecFailed, false);
    auto video = mediatest::makePacket(3, MediaData::video, ClipFormat());
    auto empty = MediaPacket::create(1, 4, MediaData::audio, MediaPacket::MetaData());
    for (auto& p : {eight, failed, video, empty})
        meter->newPacket(p);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(sink->arrivals().size(), 4u);
}

TEST_F(Meter, PacketsThatOverstateTheirSizesAreReadWithinTheBuffer)
{
    // Sample count far beyond the buffer: metered as far as the buffer holds (two blocks).
    meter->newPacket(audioPacket(3, false, 1000000, {838861, 838861}, MediaTime(0, 3000), 48000, 3200));
    EXPECT_EQ(taken().size(), 2u);
    // A channel count the buffer cannot hold one frame of: nothing.
    auto wide = audioPacket(2, false, 1600, {3277});
    // One frame of that many 16-bit channels would take nearly 4 GiB against a buffer of 3200
    // bytes. The product is also too large for a signed 32-bit integer.
    wide->data(-1).format.audio.channels = 0x7FFFFFFF;
    meter->newPacket(wide);
    auto none = audioPacket(2, false, 1600, {3277});
    // Zero channels make a frame of zero bytes, from which no number of frames in the buffer can
    // be worked out.
    none->data(-1).format.audio.channels = 0;
    meter->newPacket(none);
    // A buffer-less stream and an empty buffer.
    auto bare = audioPacket(2, false, 1600, {3277});
    bare->data(-1).freeData();
    meter->newPacket(bare);
    meter->newPacket(audioPacket(2, false, 1600, {3277}, MediaTime(0, 3000), 48000, 0));
    // A sample rate below the blocks per second: no block size, nothing metered.
    meter->newPacket(audioPacket(2, false, 1600, {3277}, MediaTime(0, 3000), 29));
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(sink->arrivals().size(), 6u);
}

// A capture-card frame with a stream time.
class InputFrame final : public IPlexaVideoInputFrame {
public:
    // Answers only for its own interface and counts the reference it hands out, as COM requires,
    // so the caller owes a Release.
    HRESULT QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (std::memcmp(&iid, &IID_IPlexaVideoInputFrame, sizeof iid) == 0) {
            *out = static_cast<IPlexaVideoInputFrame*>(this);
            ++refs;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    // Only counts and never deletes, because the test keeps the frame on the stack.
    ULONG Release() override { return ULONG(--refs); }
    long GetWidth() override { return 0; }
    long GetHeight() override { return 0; }
    long GetRowBytes() override { return 0; }
    PlexaPixelFormat GetPixelFormat() override { return PlexaPixelFormat(0); }
    uint32_t GetFlags() override { return 0; }
    HRESULT GetBytes(void**) override { return E_FAIL; }
    HRESULT GetTimecode(uint32_t, IPlexaTimecode**) override { return E_FAIL; }
    HRESULT GetAncillaryData(IPlexaVideoFrameAncillary**) override { return E_FAIL; }
    HRESULT GetStreamTime(PlexaTimeValue* t, PlexaTimeValue* d, PlexaTimeScale scale) override
    {
        *t = PlexaTimeValue(seconds * double(scale));
        *d = 0;
        return S_OK;
    }
    double seconds = 0;
    // Starts at the creator's own reference. Finding 1 again after onDrawFrame proves that the
    // meter gave back every reference it took.
    int refs = 1;
};

TEST_F(Meter, DrawnFramesGiveTheDisplayTime)
{
    InputFrame frame;
    frame.seconds = 100.0 / 3000;
    meter->setDirectUpdate(false);
    meter->newPacket(audioPacket(2, false, 4800, {3277}));
    meter->onDrawFrame(&frame);
    EXPECT_EQ(taken().size(), 1u);
    // The frame's time of 100/3000 s selects the entry at 100 and prunes the one at 0, so two of
    // the three are left.
    EXPECT_EQ(meter->storedLevels(), 2u);
    EXPECT_EQ(frame.refs, 1);

    // The library's own frames are recognised: a seek frame clears the meters.
    bool seek = true;
    // The probe is static and shared by all meters, so the previous one is kept and put back
    // below. It returns false for frames it does not know and otherwise fills in the seek flag and
    // the time.
    auto old = VUMeterNode::setFrameProbe([&](IPlexaVideoFrame* f, bool& s, MediaTime& t) {
        if (f != &frame)
            return false;
        s = seek;
        t = MediaTime(200, 3000);
        return true;
    });
    meter->onDrawFrame(&frame);
    auto l = taken();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].empty());
    seek = false;
    // The seek frame cleared only the display. The stored levels are still there, so a played
    // frame at 200 finds its entry and prunes the one at 100.
    meter->onDrawFrame(&frame);
    EXPECT_EQ(taken().size(), 1u);
    EXPECT_EQ(meter->storedLevels(), 1u);
    VUMeterNode::setFrameProbe(old);

    meter->setDirectUpdate(true);
    // In direct mode levels were already handed over with their packets, so a drawn frame triggers
    // no call.
    meter->onDrawFrame(&frame);
    EXPECT_TRUE(taken().empty());
}

TEST_F(Meter, TheLibrarysOwnFramesAreRecognisedWithoutAProbe)
{
    meter->setDirectUpdate(false);
    meter->newPacket(audioPacket(2, false, 4800, {3277}));
    // The seek frame comes first on purpose: the played frame with the same time must still find
    // its levels afterwards.
    for (bool seek : {true, false}) {
        MediaPacket::MetaData meta;
        meta.seekFrame = seek;
        auto packet = MediaPacket::create(0, 0, 0, meta);
        MediaData& d = packet->data(1);
        d.streamId = 1;
        d.format.image.type = ImageFormat::YUV8Bit;
        d.format.image.width = 16;
        d.format.image.height = 8;
        d.time = MediaTime(200, 3000);
        d.setProperty(MediaData::video);
        auto* wrapper = new PlexaVideoFrameWrapper(packet, false);
        meter->onDrawFrame(wrapper);
        // The wrapper is reference counted, so the test gives up its own reference here instead of
        // deleting it.
        wrapper->Release();
        const auto levels = taken();
        ASSERT_EQ(levels.size(), 1u) << seek;
        // A seek frame clears the meters; a played frame shows the levels of its time.
        EXPECT_EQ(levels[0].empty(), seek) << seek;
    }
}

} // namespace
