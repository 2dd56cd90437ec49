// Media data streams and packets: defaults, shared buffers, first error wins, audio read
// offsets, GOP index, stream maps and generation filtering.
#include "MediaPacket.h"
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <thread>

using namespace MediaLib;

namespace {

// Checks the per-stream data object and the packet that groups such objects by stream id. Buffers
// are held by shared pointers, so copies of data or packets share the bytes while each copy keeps
// its own list of buffers. Errors are set on one stream or on a whole packet and release the
// buffers they affect. The helper here supplies small filled buffers; expected values are written
// out as numbers so that a change in layout, rounding or text form shows up.
std::shared_ptr<IBuffer> bytes(unsigned n, uint8_t fill)
{
    auto b = MallocBuffer::alloc(n);
    std::fill(b->data, b->data + n, fill);
    return b;
}

} // namespace

TEST(MediaData, Defaults)
{
    MediaData d;
    // -1 marks ids and frame numbers that are not set, since 0 is a valid stream id.
    EXPECT_EQ(d.streamId, -1);
    EXPECT_EQ(d.frameNumber, -1);
    EXPECT_EQ(d.gopInfo.start, -1);
    EXPECT_EQ(d.time, MediaTime(0, 120000));
    EXPECT_EQ(d.sampleLength, 0);
    EXPECT_FALSE(d.isFailed());
    EXPECT_EQ(d.getDataCount(), 0u);
    EXPECT_EQ(d.getSampleLength(48000), 0);
    EXPECT_FALSE(d.hasFullGopInfo());
    EXPECT_EQ(d.front(), nullptr);
    // With no earlier buffer to act as a model there is nothing to allocate from, so the result is
    // null.
    EXPECT_EQ(d.alloc(10), nullptr);
}

TEST(MediaData, FirstErrorWinsAndFailedDataDropsBuffers)
{
    MediaData d;
    d.setData({bytes(8, 1), bytes(8, 2)});
    ASSERT_EQ(d.getDataCount(), 2u);
    // Setting 0 on data without an error changes nothing; the buffers stay.
    d.setError(0, false);
    EXPECT_EQ(d.getDataCount(), 2u);
    // Returns the error now in force and drops both buffers.
    EXPECT_EQ(d.setError(13, false), 13u);
    EXPECT_EQ(d.getDataCount(), 0u);
    EXPECT_EQ(d.getError(), 13u);
    d.setError(22, false);
    EXPECT_EQ(d.getError(), 13u);
    // The second argument forces the new value over an earlier error.
    d.setError(22, true);
    EXPECT_EQ(d.getError(), 22u);
    d.setData(bytes(4, 3));
    // Forcing 0 clears the error but keeps the buffer that was set while the data counted as
    // failed.
    d.setError(0, true);
    EXPECT_EQ(d.getError(), 0u);
    EXPECT_EQ(d.getDataCount(), 1u);
    // One buffer makes 0 the only valid index; others give null and do not throw.
    EXPECT_EQ(d.getData(-1), nullptr);
    EXPECT_EQ(d.getData(1), nullptr);
    EXPECT_NE(d.getData(0), nullptr);
}

TEST(MediaData, CopiesShareBuffersAndPrototypesKeepTheSource)
{
    auto pool = Buffer::createPool();
    MediaData d;
    d.setData(pool->alloc(1000));
    d.time = MediaTime(5, 25);
    MediaData copy(d);
    ASSERT_EQ(copy.front(), d.front()); // the same buffer object, so the same bytes
    EXPECT_EQ(copy.front()->data, d.front()->data);
    EXPECT_EQ(copy.time, d.time);
    // Drops only the copy's references; the source still holds its buffer.
    copy.freeData();
    EXPECT_EQ(d.getDataCount(), 1u);
    // The buffer list was just emptied, yet the kind of source is remembered, so the new buffer
    // comes from the same pool.
    auto fresh = copy.alloc(5000);
    ASSERT_NE(dynamic_cast<Buffer*>(fresh.get()), nullptr); // pooled, like the source
    EXPECT_EQ(static_cast<Buffer*>(fresh.get())->pool, pool);
    copy = copy; // self-assignment changes nothing
    EXPECT_EQ(copy.time, d.time);
}

TEST(MediaData, TimesAudioOffsetsAndGops)
{
    MediaData d;
    d.time = MediaTime(0, 30000);
    d.sampleLength = 1001;
    // 1001 / 30000 s at 48000 Hz is 1601.6 samples; the fraction is cut off, not rounded.
    EXPECT_EQ(d.getSampleLength(48000), 1601);
    d.time = MediaTime(120000, 120000);
    d.sampleLength = 4004;
    // Start and length share the scale of the time: 120000 + 4004 = 124004.
    EXPECT_EQ(d.getEndTime(), MediaTime(124004, 120000));

    struct AudioRow {
        uint32_t type, channels, frames, consumed;
        ptrdiff_t skip;
    };
    // The skip is consumed frames * channels * bytes per sample: 24-bit stereo gives 480 * 2 * 3 =
    // 2880 bytes. AAC is compressed and has no fixed size per sample, so its pointer stays at the
    // start while the frame counts still move.
    const AudioRow rows[] = {
        {AudioFormat::pcm24bit, 2, 1920, 480, 2880}, {AudioFormat::pcm16bit, 2, 1920, 480, 1920},
        {AudioFormat::pcm8bit, 6, 100, 10, 60},      {AudioFormat::pcm32bit, 1, 100, 99, 396},
        {AudioFormat::AAC, 2, 1024, 5, 0},
    };
    for (const AudioRow& r : rows) {
        MediaData a;
        a.format.audio.type = r.type;
        a.format.audio.channels = r.channels;
        a.sampleCount = r.frames;
        // Four bytes per sample cover the widest format in the table, so the moved pointer stays
        // inside the buffer.
        a.setData(bytes(r.frames * 4 * r.channels, 0));
        a.addToAudioPacketOffset(r.consumed);
        void* p = nullptr;
        unsigned remaining = 0;
        long long offset = 0;
        a.getAudioPacketParameters(p, remaining, offset);
        EXPECT_EQ(static_cast<uint8_t*>(p) - a.front()->data, r.skip) << r.type;
        EXPECT_EQ(remaining, r.frames - r.consumed);
        EXPECT_EQ(offset, r.consumed);
        // Resets the read position, so the same data can be read again from its first frame.
        a.clearAudioPacketOffset();
        a.getAudioPacketParameters(p, remaining, offset);
        EXPECT_EQ(offset, 0);
    }

    MediaData g;
    g.frameNumber = 17;
    g.gopInfo.start = 12;
    // The position inside the GOP is the frame number minus its start: 17 - 12 = 5.
    EXPECT_EQ(g.GopIndex(), 5);
    g.gopInfo.size = 12;
    std::vector<std::shared_ptr<IBuffer>> frames;
    for (int i = 0; i < 12; ++i)
        frames.push_back(bytes(4, uint8_t(i)));
    g.setData(frames);
    // Twelve buffers and a size of 12, but only 11 times: all three must agree before the
    // information counts as full.
    g.gopInfo.times.resize(11);
    EXPECT_FALSE(g.hasFullGopInfo());
    g.gopInfo.times.resize(12);
    EXPECT_TRUE(g.hasFullGopInfo());
}

TEST(MediaData, KindBits)
{
    struct Row {
        uint32_t bits;
        bool audio, video, header, config, frame, iframe;
    };
    // Header and frame kinds count only together with the video bit: 4 alone sets nothing, while 6
    // is video with a header. 10 adds config to video and is then no frame; 18 is a frame but not
    // an I-frame. 3 is audio and video at once.
    const Row rows[] = {
        {0, false, false, false, false, false, false}, {1, true, false, false, false, false, false},
        {2, false, true, false, false, true, true},    {6, false, true, true, false, true, true},
        {4, false, false, false, false, false, false}, {10, false, true, false, true, false, false},
        {18, false, true, false, false, true, false},  {3, true, true, false, false, true, true},
    };
    for (const Row& r : rows) {
        MediaData d;
        d.setProperty(r.bits);
        EXPECT_EQ(d.isAudio(), r.audio) << r.bits;
        EXPECT_EQ(d.isVideo(), r.video) << r.bits;
        EXPECT_EQ(d.isImageWithHeader(), r.header) << r.bits;
        EXPECT_EQ(d.isConfig(), r.config) << r.bits;
        EXPECT_EQ(d.isFrame(), r.frame) << r.bits;
        EXPECT_EQ(d.isIFrame(), r.iframe) << r.bits;
    }
}

TEST(MediaData, LockStateIsHeldAcrossOperationsAndShared)
{
    MediaData d;
    d.setData(bytes(4, 0));
    std::atomic<int> phase{0};
    int seenCount = -1;
    std::thread other;
    {
        auto lock = d.lockState();
        // A copy of the lock shares the hold; the state is freed when both go at the end of the
        // block.
        auto again = lock;
        d.setData({bytes(4, 1), bytes(4, 2)}); // the owning thread still works (recursive)
        other = std::thread([&] {
            phase = 1;
            seenCount = int(d.getDataCount()); // waits for the lock
            phase = 2;
        });
        // Makes sure that the other thread has started before the state is changed further.
        ASSERT_TRUE(mediatest::waitUntil([&] { return phase.load() == 1; }));
        d.freeData();
        d.setData(bytes(4, 9));
        // Still 1, so the other thread has not got past its getDataCount call.
        EXPECT_EQ(phase.load(), 1);
    }
    other.join();
    EXPECT_EQ(seenCount, 1); // never the half-written state
}

TEST(MediaPacket, HeaderStreamsAndFailures)
{
    MediaPacket::MetaData meta;
    meta.timeCode = Vyn::Util::CTimeCode::FromStr(Vyn::Util::tcf25, "01:00:00:00");
    auto p = MediaPacket::create(7, 3, 2, meta);
    EXPECT_EQ(p->generation, 7u);
    EXPECT_EQ(p->scheduleId, 3u);
    EXPECT_EQ(p->flags, 2u);
    EXPECT_EQ(p->streamCount(false), 0u);
    // With no streams at all, "all failed" is true and "any failed" is false, so an empty packet
    // counts as failed.
    EXPECT_TRUE(p->streamFailedAll());
    EXPECT_FALSE(p->streamFailedAny());
    EXPECT_TRUE(p->metaData.live);
    EXPECT_EQ(p->metaData.timeCode.ToString(), "01:00:00:00");

    auto q = MediaPacket::create(1, 1, 18, MediaPacket::MetaData());
    // The new stream takes its id from the argument and its properties from the packet's flags,
    // here 18.
    MediaData& s1 = q->insertDataStream(1, MediaTime(9, 25));
    EXPECT_EQ(s1.streamId, 1);
    EXPECT_EQ(s1.properties, 18u);
    // -1 asks for the first stream. That is stream 1 for now, and stream 0 once it has been
    // inserted below.
    EXPECT_EQ(&q->data(-1), &s1);
    // Asking for an unknown id creates the entry, but without setting its streamId.
    // isValidStreamId only looks, so 4 stays unknown.
    MediaData& s5 = q->data(5);
    EXPECT_EQ(s5.streamId, -1);
    EXPECT_TRUE(q->isValidStreamId(5));
    EXPECT_FALSE(q->isValidStreamId(4));
    q->insertDataStream(0, MediaTime()).setData(bytes(4, 0));
    EXPECT_EQ(q->data(-1).streamId, 0);

    q->data(1).setData(bytes(4, 1));
    q->data(5).setError(Errors::CodecFailed, false);
    // Three entries exist, but stream 5 has failed and holds no buffers, so it is left out.
    EXPECT_EQ(q->streamCount(true), 2u);
    EXPECT_TRUE(q->streamFailedAny());
    EXPECT_FALSE(q->streamFailedAll());
    // An error on the packet reaches all its streams, and those that still had buffers lose them.
    q->setError(Errors::CodecFailed);
    for (auto& kv : q->dataStore()) {
        EXPECT_EQ(kv.second.getError(), 13u);
        EXPECT_EQ(kv.second.getDataCount(), 0u);
    }
    // Not forced, so the earlier error stays; the packet-wide error on the next line does replace
    // it.
    q->data(5).setError(Errors::DiskFull, false);
    q->setError(Errors::FileWriteFailed);
    EXPECT_EQ(q->data(5).getError(), 31u);
    EXPECT_TRUE(q->streamFailedAll());
}

TEST(MediaPacket, CopiesShareBuffersAndFilterByGeneration)
{
    auto p = MediaPacket::create(4, 9, 2, MediaPacket::MetaData());
    p->insertDataStream(0, MediaTime(1, 25)).setData(bytes(16, 7));
    p->insertDataStream(1, MediaTime(2, 25)).setData(bytes(16, 8));
    auto copy = MediaPacket::createCopy(p);
    ASSERT_EQ(copy->streamCount(false), 2u);
    for (int id : {0, 1}) {
        EXPECT_EQ(copy->data(id).front(), p->data(id).front());
        EXPECT_EQ(copy->data(id).time, p->data(id).time);
    }
    // Each packet has its own stream entries; emptying one in the copy leaves the original's
    // buffers in place.
    copy->data(0).freeData();
    EXPECT_EQ(p->data(0).getDataCount(), 1u);
    // Creating from a packet takes over the header alone, without any streams, unlike createCopy.
    auto header = MediaPacket::create(p);
    EXPECT_EQ(header->generation, 4u);
    EXPECT_EQ(header->scheduleId, 9u);
    EXPECT_EQ(header->streamCount(false), 0u);

    // The filter answers true for packets to remove, as remove_if expects: of the generations 3,
    // 4, 5, 4 the 3 and the 5 go and two remain.
    MediaPacket::FilterByGeneration current(4);
    std::deque<std::shared_ptr<MediaPacket>> queue;
    for (unsigned g : {3u, 4u, 5u, 4u})
        queue.push_back(MediaPacket::create(g, 0, 2, MediaPacket::MetaData()));
    queue.erase(std::remove_if(queue.begin(), queue.end(), current), queue.end());
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_FALSE(current(p));
}

TEST(MediaPacket, TextForm)
{
    auto p = MediaPacket::create(2, 5, 2, MediaPacket::MetaData());
    MediaData& d = p->insertDataStream(3, MediaTime(10, 25));
    d.sampleLength = 1;
    d.setData(bytes(4, 0));
    // The whole string is compared, so separators and the order of fields count too: schedule id
    // 5, generation 2, stream 3, time 10/25 and one buffer all appear as set above.
    EXPECT_EQ(p->toString(),
              "V:1,sid:5,gen:2,{S#:3,MD{SId:3,err:0,cfmt{0x0uinf/Unknown!SDR.NoImage:NoContainer,a:NoAudio.0}"
              "GopInfo{start:-1,size:0},t:10/25,slen:1,dtcnt:0,bufcnt:1,iframe:1}}");
}
