// The audio channel mixer and the audio merger, byte for byte over source and target types,
// channel counts, masks and byte orders.
#include "AudioChannelMixer.h"
#include "MediaClip.h"
#include "MediaMessages.h"
#include "MediaTestSupport.h"
#include "StandInClip.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace MediaLib;

namespace {

using Bytes = std::vector<uint8_t>;

// Every item starts at 48000 Hz, the rate the mixer and merger tests expect to find unchanged on
// the result. In the tables below the type codes 11, 12, 13 and 14 are 16, 8, 32 and 24-bit
// samples; 1001 is a compressed type the mixer leaves alone.
AudioFormat fmt(uint32_t type, uint32_t channels, bool be = false)
{
    AudioFormat f;
    f.type = type;
    f.channels = channels;
    f.sampleRate = 48000;
    f.bigEndian = be;
    return f;
}

std::shared_ptr<MediaPacket> audioPacket()
{
    return MediaPacket::create(1, 1, MediaData::audio, MediaPacket::MetaData());
}

// Copies the bytes into a buffer of the item's own and returns a reference into the packet, so the
// packet must outlive it. The frame count is passed apart from the bytes, which lets a test claim
// more frames than the buffer holds. Time 960 and frame number 3 are fixed because the merger test
// looks for them in the merged item.
MediaData& addItem(const std::shared_ptr<MediaPacket>& p, int id, const AudioFormat& f, const Bytes& bytes,
                   uint32_t frames)
{
    MediaData& d = p->insertDataStream(id, MediaTime(960, 48000));
    d.streamId = id;
    d.properties = MediaData::audio;
    d.format.audio = f;
    d.sampleCount = frames;
    d.frameNumber = 3;
    auto b = MallocBuffer::alloc(bytes.size());
    std::memcpy(b->data, bytes.data(), bytes.size());
    d.setData(b);
    return d;
}

// Reads the first buffer only. An item without a buffer gives an empty vector, so a table row can
// expect {} for data that is gone.
Bytes bytesOf(MediaData& d)
{
    auto b = d.front();
    return b ? Bytes(b->data, b->data + b->size) : Bytes();
}

// A clip that only answers its main stream and its audio map.
class MappedClip : public mediatest::StandInClip {
public:
    int main = 0;
    std::map<unsigned, std::pair<int, int>> map; // output channel -> (stream, channel)

    int getMainStreamId() override { return main; }
    // An output channel absent from the map answers -1 and leaves *channel untouched; a null
    // channel pointer is accepted.
    int getMappedAudioStreamId(unsigned index, int* channel) override
    {
        auto it = map.find(index);
        if (it == map.end())
            return -1;
        if (channel)
            *channel = it->second.second;
        return it->second.first;
    }
};

} // namespace

TEST(AudioChannelMixer, ByteLayouts)
{
    struct Case {
        const char* name;
        AudioFormat target;
        uint16_t mask;
        AudioFormat source;
        Bytes in;
        uint32_t error;
        Bytes out;
        // True when the item must still hold the very buffer it came with, which means the mixer
        // passed it on or zeroed samples in place.
        bool sameBuffer;
    };
    // Samples are little-endian, so narrowing keeps the last bytes of each one: 32-bit 1,2,3,4
    // becomes 16-bit 3,4, and the third channel (9 to 12) is dropped because the target has two.
    // Extra target channels are filled with zeros: 8-bit 1,2 becomes 1,2,0,0. Mask bit n keeps
    // channel n, so mask 0x2 turns the same frame into 0,2,0,0.
    const std::vector<Case> cases = {
        {"16 stereo unchanged", fmt(11, 2), 0xFFFF, fmt(11, 2), {1, 2, 3, 4, 5, 6, 7, 8}, 0, {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"16 stereo, channel 1 masked", fmt(11, 2), 0x0001, fmt(11, 2), {1, 2, 3, 4, 5, 6, 7, 8}, 0,
         {1, 2, 0, 0, 5, 6, 0, 0}, true},
        {"32 x3 to 16 stereo", fmt(11, 2), 0xFFFF, fmt(13, 3), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0,
         {3, 4, 7, 8}, false},
        {"32 to 24 mono", fmt(14, 1), 0xFFFF, fmt(13, 1), {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD}, 0,
         {0x22, 0x33, 0x44, 0xBB, 0xCC, 0xDD}, false},
        {"24 channel change", fmt(14, 2), 0xFFFF, fmt(14, 1), {1, 2, 3}, 1, {}, false},
        {"16 to 32 refused", fmt(13, 2), 0xFFFF, fmt(11, 2), {1, 2, 3, 4}, 1, {}, false},
        {"8 stereo to 4 channels", fmt(12, 4), 0xFFFF, fmt(12, 2), {1, 2, 3, 4}, 0, {1, 2, 0, 0, 3, 4, 0, 0}, false},
        {"8 stereo to 4, mask 0x2", fmt(12, 4), 0x0002, fmt(12, 2), {1, 2, 3, 4}, 0, {0, 2, 0, 0, 0, 4, 0, 0}, false},
        {"32 remainder ignored", fmt(13, 1), 0xFFFF, fmt(13, 2), {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, {1, 2, 3, 4}, false},
        {"24 same count masked refused", fmt(14, 2), 0x0001, fmt(14, 2), {1, 2, 3, 4, 5, 6}, 1, {}, false},
        {"target none removes audio", fmt(0, 0), 0xFFFF, fmt(11, 2), {1, 2, 3, 4}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioChannelMixer mixer(c.target);
        mixer.processMessage(Messaging::SetAudioChannelMaskMessage::create(c.mask));
        EXPECT_EQ(mixer.channelMask(), c.mask);
        auto p = audioPacket();
        // Integer division drops a partial frame: 9 bytes of 32-bit stereo are 9 / 8 = 1 frame,
        // and the ninth byte belongs to none.
        const uint32_t frames = uint32_t(c.in.size() / (AudioFormat::bytesPerSample(c.source.type) * c.source.channels));
        MediaData& d = addItem(p, 0, c.source, c.in, frames);
        // Holding the old buffer here also keeps it alive, so a newly allocated one cannot land on
        // the same address and pass for it in the sameBuffer comparison.
        auto before = d.front();
        // The return value is 0 for refused conversions as well; a refusal shows only as an error
        // on the item.
        EXPECT_EQ(mixer.processAudio(p), 0u);
        EXPECT_EQ(d.getError(), c.error);
        if (c.error) {
            continue;
        }
        EXPECT_EQ(bytesOf(d), c.out);
        if (c.target.type) {
            EXPECT_EQ(d.format.audio.type, c.target.type);
            EXPECT_EQ(d.format.audio.channels, c.target.channels);
            EXPECT_EQ(d.format.audio.sampleRate, 48000u);
            EXPECT_EQ(d.front() == before, c.sameBuffer);
        } else {
            // A target of type 0 clears the audio format and drops the data, but the item itself
            // stays in the packet.
            EXPECT_EQ(d.format.audio.type, 0u);
            EXPECT_EQ(d.getDataCount(), 0u);
        }
    }
}

TEST(AudioChannelMixer, PassesWhatItDoesNotConvert)
{
    AudioChannelMixer mixer(fmt(11, 2));
    auto aac = audioPacket();
    MediaData& d = addItem(aac, 0, fmt(1001, 2), {9, 9, 9}, 1024);
    EXPECT_EQ(mixer.processAudio(aac), 0u);
    EXPECT_EQ(bytesOf(d), (Bytes{9, 9, 9}));
    auto video = MediaPacket::create(1, 1, MediaData::video, MediaPacket::MetaData());
    addItem(video, 0, fmt(11, 4), {1, 2, 3, 4, 5, 6, 7, 8}, 1);
    // The item alone would qualify, 16-bit with 4 channels against a target of 2. The packet was
    // created as video, so the mixer answers 1 instead of 0 and the 4 channels stay.
    EXPECT_EQ(mixer.processAudio(video), 1u);
    EXPECT_EQ(video->data(0).format.audio.channels, 4u);

    struct Case {
        AudioFormat source, target;
        bool supported;
    };
    // Big-endian on either side is refused, and so is widening 16 to 32-bit. 24-bit to 24-bit is
    // refused even with equal channel counts, while 8-bit to 8-bit is accepted.
    for (const Case& c : {Case{fmt(13, 2), fmt(11, 2, true), false}, Case{fmt(14, 2), fmt(14, 2), false},
                          Case{fmt(12, 2), fmt(12, 2), true}, Case{fmt(13, 2), fmt(14, 2), true},
                          Case{fmt(13, 2, true), fmt(11, 2), false}, Case{fmt(11, 2), fmt(13, 2), false}})
        EXPECT_EQ(AudioChannelMixer::supportsConversion(c.source, c.target), c.supported);
}

// 16-bit items become 32-bit with the sample in the upper bytes (as ffmpeg's s16 to s32); items
// of other types or byte orders, and failed ones, pass untouched.
TEST(Pcm16To32Codec, WidensLittleEndianSixteenBitItemsOnly)
{
    struct Case {
        const char* name;
        AudioFormat source;
        Bytes in;
        bool failed;
        Bytes out;
        uint32_t type;
    };
    // Each sample gains two zero bytes in front: 0x01,0x02 becomes 0,0,0x01,0x02, which is the
    // 16-bit value shifted left by 16 in little-endian order. The failed row expects no readable
    // bytes afterwards and its type still 11.
    const std::vector<Case> cases = {
        {"16 stereo", fmt(11, 2), {0x01, 0x02, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12}, false,
         {0, 0, 0x01, 0x02, 0, 0, 0xFF, 0x7F, 0, 0, 0x00, 0x80, 0, 0, 0x34, 0x12}, 13},
        {"16 big-endian passes", fmt(11, 2, true), {1, 2, 3, 4}, false, {1, 2, 3, 4}, 11},
        {"32 passes", fmt(13, 1), {1, 2, 3, 4}, false, {1, 2, 3, 4}, 13},
        {"failed passes", fmt(11, 1), {1, 2}, true, {}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = audioPacket();
        const uint32_t frames = uint32_t(c.in.size() / (AudioFormat::bytesPerSample(c.source.type) * c.source.channels));
        MediaData& d = addItem(p, 0, c.source, c.in, frames);
        if (c.failed)
            d.setError(Errors::OutOfMemory, true);
        Pcm16To32Codec codec;
        // The codec gets its output buffer through the callback, which receives the item and the
        // byte count needed. Items that pass untouched also return 0.
        EXPECT_EQ(codec.Convert(d, [](MediaData&, unsigned n) { return MallocBuffer::alloc(n); }), 0u);
        EXPECT_EQ(bytesOf(d), c.out);
        EXPECT_EQ(d.isFailed(), c.failed);
        EXPECT_EQ(d.format.audio.type, c.type);
        EXPECT_EQ(d.format.audio.channels, c.source.channels);
        // sampleCount counts frames, not bytes, so it stays at 2 while the stereo data grows from
        // 8 to 16 bytes.
        EXPECT_EQ(d.sampleCount, frames);
    }
    // Channel counts play no part in the answer: 2 channels against 16 is still a match. Sample
    // type and byte order decide.
    EXPECT_TRUE(Pcm16To32Codec::converts(fmt(11, 2), fmt(13, 16)));
    EXPECT_FALSE(Pcm16To32Codec::converts(fmt(11, 2), fmt(13, 16, true)));
    EXPECT_FALSE(Pcm16To32Codec::converts(fmt(14, 2), fmt(13, 2)));
}

TEST(AudioDataMerger, WidensEveryTypeIntoSixteenChannels)
{
    struct Case {
        const char* name;
        AudioFormat source;
        Bytes in; // one frame
        std::vector<uint32_t> channels; // merged channels 0.. of frame 0
    };
    // Each sample is moved to the top of a 32-bit word after its byte order is resolved. The
    // 24-bit bytes 0x11,0x22,0x33 give 0x33221100 when little-endian and 0x11223300 when
    // big-endian; the 8-bit 0x80 gives 0x80000000.
    const std::vector<Case> cases = {
        {"24 LE stereo", fmt(14, 2), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, {0x33221100, 0x66554400}},
        {"24 BE stereo", fmt(14, 2, true), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, {0x11223300, 0x44556600}},
        {"16 LE", fmt(11, 1), {0x34, 0x12}, {0x12340000}},
        {"16 BE", fmt(11, 1, true), {0x12, 0x34}, {0x12340000}},
        {"8", fmt(12, 2), {0x80, 0x7F}, {0x80000000, 0x7F000000}},
        {"32 LE", fmt(13, 1), {1, 2, 3, 4}, {0x04030201}},
        {"32 BE", fmt(13, 1, true), {1, 2, 3, 4}, {0x01020304}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioDataMerger merger;
        auto p = audioPacket();
        addItem(p, 0, c.source, c.in, 1);
        EXPECT_EQ(merger.processAudio(p), 0u);
        ASSERT_EQ(p->dataStore().size(), 1u);
        MediaData& d = p->data(0);
        EXPECT_EQ(d.format.audio.type, 13u);
        EXPECT_EQ(d.format.audio.channels, 16u);
        EXPECT_EQ(d.format.audio.sampleRate, 48000u);
        const Bytes out = bytesOf(d);
        // One frame is 16 channels of 4 bytes, 64 bytes in all, whatever the source's channel
        // count.
        ASSERT_EQ(out.size(), 64u);
        for (size_t ch = 0; ch < 16; ++ch) {
            uint32_t v = 0;
            std::memcpy(&v, out.data() + ch * 4, 4);
            // Channels the source doesn't have must be silent, not left uninitialised.
            EXPECT_EQ(v, ch < c.channels.size() ? c.channels[ch] : 0u) << ch;
        }
        EXPECT_EQ(d.time.value, 960);
        EXPECT_EQ(d.frameNumber, 3);
    }
}

TEST(AudioDataMerger, ShortItemsAndOtherStreams)
{
    AudioDataMerger merger;
    auto p = MediaPacket::create(1, 1, MediaData::audio | MediaData::video, MediaPacket::MetaData());
    // Stream 0: 2 frames of 16-bit mono; stream 1: a video item that goes away.
    addItem(p, 0, fmt(11, 1), {1, 2, 3, 4}, 2);
    addItem(p, 1, fmt(0, 0), {7, 7, 7}, 0);
    EXPECT_EQ(merger.processAudio(p), 0u);
    ASSERT_EQ(p->dataStore().size(), 1u);
    const Bytes out = bytesOf(p->data(0));
    // Two frames of 64 bytes; the second frame's channel 0 therefore starts at byte 64.
    ASSERT_EQ(out.size(), 128u);
    uint32_t f0 = 0, f1 = 0;
    std::memcpy(&f0, out.data(), 4);
    std::memcpy(&f1, out.data() + 64, 4);
    EXPECT_EQ(f0, 0x02010000u);
    EXPECT_EQ(f1, 0x04030000u);

    // An item claiming more frames than its buffer holds is read only as far as it goes.
    auto q = audioPacket();
    addItem(q, 0, fmt(11, 2), {1, 2, 3, 4}, 4);
    EXPECT_EQ(merger.processAudio(q), 0u);
    // The output is sized by the claimed count, 4 frames of 64 bytes, though the 4 input bytes
    // hold a single stereo frame.
    EXPECT_EQ(bytesOf(q->data(0)).size(), 256u);

    // A failed item: nothing is merged.
    auto r = audioPacket();
    addItem(r, 0, fmt(11, 1), {1, 2}, 1).setError(Errors::CodecFailed, true);
    EXPECT_EQ(merger.processAudio(r), 0u);
    EXPECT_EQ(r->data(0).format.audio.channels, 1u);
}

TEST(AudioDataMerger, FollowsTheClipsChannelMap)
{
    auto clip = std::make_shared<MappedClip>();
    // The merged item takes the place of the main stream, so the result is looked up under id 1
    // and not 0.
    clip->main = 1;
    clip->map[0] = {1, 0};
    clip->map[5] = {2, 3}; // stream 2 holds two buffers of 2 channels: index 1 of the second
    clip->map[7] = {9, 0}; // no such stream: silent
    MediaPacket::MetaData meta;
    // The merger reaches the channel map through the packet's clip. The packets of the earlier
    // tests carry none, and there the source channels fill the output from channel 0 upwards.
    meta.clip = clip;
    auto p = MediaPacket::create(1, 1, MediaData::audio, meta);
    addItem(p, 1, fmt(11, 1), {0x34, 0x12}, 1);
    MediaData& two = addItem(p, 2, fmt(11, 2), {0, 0, 0, 0}, 1);
    auto second = MallocBuffer::alloc(4);
    // Channel 3 of the stream counts across its buffers: two channels each, so 3 / 2 picks the
    // second buffer and 3 % 2 its second sample, 0x5678. The 0x1111 beside it would show up if the
    // wrong sample were picked.
    const uint8_t bytes[] = {0x11, 0x11, 0x78, 0x56};
    std::memcpy(second->data, bytes, 4);
    two.setData({two.front(), second});
    AudioDataMerger merger;
    EXPECT_EQ(merger.processAudio(p), 0u);
    ASSERT_EQ(p->dataStore().size(), 1u);
    ASSERT_TRUE(p->isValidStreamId(1));
    const Bytes out = bytesOf(p->data(1));
    ASSERT_EQ(out.size(), 64u);
    for (unsigned ch = 0; ch < 16; ++ch) {
        uint32_t v = 0;
        std::memcpy(&v, out.data() + ch * 4, 4);
        EXPECT_EQ(v, ch == 0 ? 0x12340000u : ch == 5 ? 0x56780000u : 0u) << ch;
    }
}
