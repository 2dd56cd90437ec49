// The inter-frame decoder codec over libavcodec on streams ffmpeg makes at test time (x264 and
// x265, GOP 12 with two B-frames): sequential decoding in presentation order with every picture
// equal to ffmpeg's own (framemd5 of the decoder's pictures), jumps and restart requests at each
// GOP index, the one-off Convert, live decoding of a streaming-encoder-like H.264 stream, the
// decoder node's worker, and broken samples and configuration records.
#include "CodecNodes.h"
#include "H26xTestSupport.h"
#include "InterFrameDecoder.h"
#include "NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace h26xtest;
using goptest::driveCodec;
using goptest::endOfStreamMarker;
using goptest::Parameters;

namespace {

// The parameter alone picks the stream, so a TEST_P body runs once on x264 output and once on x265
// output. Whatever is not H264 gets the x265 stream, which is enough for the two values
// instantiated below.
struct Codecs : ::testing::TestWithParam<ImageFormat::Formats> {
    Stream stream() const { return GetParam() == ImageFormat::H264 ? x264Stream() : x265Stream(); }
};

// A refused Init is a non-fatal failure here and the codec is returned all the same, so the
// calling test runs on. Kind 1 puts the decoder into StreamDecoding, as the live test asserts; the
// file-based tests use 0.
std::unique_ptr<InterFrameDecoder> openCodec(const Stream& s, uint32_t kind = 0, unsigned threads = 2)
{
    auto codec = std::make_unique<InterFrameDecoder>(s.type);
    Parameters p(s.format, s.record, kind);
    EXPECT_TRUE(codec->Init(0, &p, threads));
    return codec;
}

// Records the buffers the back-end is given, in order.
class RecordingDecoder : public MacH26xDecoder {
public:
    using MacH26xDecoder::MacH26xDecoder;
    // The address is noted before the base class takes over, so a buffer counts as fed even if the
    // decoder then rejects it.
    void DecoderSetInputData(std::shared_ptr<IBuffer> buffer, const MediaTime& pts, const MediaTime& dts,
                             const MediaTime& duration) override
    {
        fed.push_back(buffer.get());
        MacH26xDecoder::DecoderSetInputData(buffer, pts, dts, duration);
    }
    // Plain addresses without ownership, good for comparing identity while the request that holds
    // the buffers is still alive.
    std::vector<const IBuffer*> fed;
};

} // namespace

TEST(InterFrameDecoderCodec, InterfaceBeforeAndAfterInit)
{
    // 109 and 110 are the accepted codes in this list. 18, the output code that ToImage reports
    // after Init, is refused as an input.
    for (uint32_t f : {101u, 102u, 108u, 109u, 110u, 111u, 18u})
        EXPECT_EQ(InterFrameDecoder::SupportsFormat(f), f == 109 || f == 110) << f;
    for (uint32_t f : {101u, 109u, 110u, 111u})
        EXPECT_EQ(MacH26xDecoder::SupportsFormat(f), f == 109 || f == 110) << f;
    const Stream s = x264Stream();
    ASSERT_TRUE(s.ok);
    InterFrameDecoder codec(ImageFormat::H264);
    EXPECT_EQ(codec.FromImage(), 109u);
    // The output code is 0 until Init has succeeded; the same call gives 18 further down.
    EXPECT_EQ(codec.ToImage(), 0u);
    EXPECT_FALSE(codec.IsIntraFrameCompressed());
    EXPECT_TRUE(codec.IsMultiThreadedCodec());
    codec.RateControl(100000); // no decoder: nothing happens
    PacketPtr out;
    // The two GetPacket results differ on purpose: GeneralFailure while there is no decoder, and 2
    // once a decoder is open but has nothing to hand out.
    EXPECT_EQ(codec.GetPacket(nullptr, out, &goptest::heapAlloc), Errors::GeneralFailure);
    Parameters p(s.format, s.record);
    ASSERT_TRUE(codec.Init(0, &p, 2));
    EXPECT_EQ(codec.ToImage(), 18u);
    EXPECT_FALSE(codec.Init(0, &p, 2)) << "a second Init keeps the first decoder";
    EXPECT_EQ(codec.GetPacket(nullptr, out, &goptest::heapAlloc), Errors::Error(2));
    MediaData bgra;
    bgra.format.image.type = ImageFormat::BGRA8Bit;
    // An item already in the output format passes straight through, so 16 arbitrary bytes are
    // enough: type and buffer count must come back unchanged.
    bgra.setData(MallocBuffer::alloc(16));
    EXPECT_EQ(codec.Convert(bgra, &goptest::heapAlloc), Errors::NoError);
    EXPECT_EQ(bgra.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(bgra.getDataCount(), 1u);

    // The back-end's own edges: unknown formats open nothing; nothing staged gives nothing.
    RecordingDecoder other(101);
    // The configuration record is the good one from the x264 stream, which leaves the format code
    // as the thing that init turns down. No session may remain after the refusal.
    Parameters q(goptest::h26xFormat(ImageFormat::MJPEG, 320, 240, 512, 12800), s.record);
    EXPECT_FALSE(other.init(0, &q, 1));
    EXPECT_FALSE(other.hasSession());
    RecordingDecoder hevc(ImageFormat::HEVC);
    Vyn::H264::Slice::SliceType type;
    MediaData firstSample = s.samples[0];
    // The sample is real H.264, yet a decoder set up for HEVC must decline to read a slice type
    // from it. The call returns false, so type stays unset and is not read afterwards.
    EXPECT_FALSE(hevc.H264SliceType(firstSample.front(), &type));
    RecordingDecoder h264(ImageFormat::H264);
    ASSERT_TRUE(h264.init(0, &p, 1));
    // A freshly opened decoder starts out waiting for an I-frame. With nothing staged, decoding
    // answers 2, and fetching a frame marks the item CodecFailed instead of leaving it looking
    // like an empty success.
    EXPECT_TRUE(h264.waitingForIFrame());
    EXPECT_EQ(h264.DecoderDecode(&goptest::heapAlloc), 2);
    MediaData none;
    h264.DecoderGetFrame(&goptest::heapAlloc, none);
    EXPECT_EQ(none.getError(), Errors::CodecFailed);
}

TEST_P(Codecs, DecodesInPresentationOrderAsFfmpegDoes)
{
    const Stream s = stream();
    ASSERT_TRUE(s.ok) << s.path;
    auto codec = openCodec(s);
    std::vector<PacketPtr> sent, answers;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        // The request pointer is kept because the answers are later compared with it by identity,
        // not by content.
        sent.push_back(requestFor(s, i));
        // One request can release no answer or several, since pictures wait for reordering. The
        // answers therefore go into one flat list and are matched by position after the loop.
        for (auto& a : driveCodec(*codec, sent.back()))
            answers.push_back(a);
        // Checked after each request, so a backlog that grows midway cannot hide behind a complete
        // answer list at the end.
        EXPECT_LE(codec->decoder()->processingSize(), 4u) << "pictures are held back only for reordering";
    }
    // The marker drains the pictures still held back and then comes out itself as the last answer,
    // hence the count of samples plus one.
    auto end = endOfStreamMarker();
    for (auto& a : driveCodec(*codec, end))
        answers.push_back(a);
    ASSERT_EQ(answers.size(), s.samples.size() + 1);
    EXPECT_EQ(answers.back(), end);
    for (size_t i = 0; i < s.samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answers[i], sent[i]) << "answers leave in request order";
        MediaData& d = answers[i]->data(0);
        ASSERT_FALSE(d.isFailed());
        EXPECT_EQ(d.format.image.type, ImageFormat::BGRA8Bit);
        // Two times are in play: time belongs to the request and must survive untouched, while
        // decodedTime says which picture was delivered. Answer i must carry picture i in display
        // order, although the stored order differs because of the B-frames.
        EXPECT_EQ(d.time, s.samples[i].time) << "an answer keeps its request's start time";
        EXPECT_EQ(frameIndex(s, d.decodedTime), int64_t(i));
        auto picture = pictureOf(answers[i]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->SourcePixelFormat(), "yuv420p");
        // This hash covers the decoder's own yuv420p planes and the BGRA hash below covers the
        // converted picture, so a mismatch shows which of the two stages went wrong.
        EXPECT_EQ(picture->SourceMd5(), s.md5[i]);
        // Four bytes a pixel and no row padding: a 320 x 240 picture would have to be exactly
        // 307200 bytes.
        EXPECT_EQ(d.getData(0)->size, s.width * s.height * 4);
        EXPECT_EQ(md5Of(d.getData(0)->data, d.getData(0)->size), s.bgraMd5[i]);
        EXPECT_EQ(picture->width, s.width);
    }
}

TEST_P(Codecs, JumpsAndRestartsGiveFfmpegsPicture)
{
    const Stream s = stream();
    ASSERT_TRUE(s.ok) << s.path;
    for (bool restart : {false, true}) {
        for (int k : {0, 1, 2, 3, 4, 5, 7, 10, 11}) {
            SCOPED_TRACE(std::string(restart ? "restart" : "jump") + " to GOP index " + std::to_string(k));
            // With 12 samples to a GOP, k = 3 means sample 15. Working in the second GOP shows
            // that decoding can begin there without the first one.
            const size_t i = 12 + size_t(k); // the second GOP
            // A new codec for each case, so no reference picture left over from the previous index
            // can help.
            auto codec = openCodec(s);
            auto request = gopRequestFor(s, i, restart);
            auto answers = driveCodec(*codec, request);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0], request);
            auto picture = pictureOf(answers[0]);
            ASSERT_TRUE(picture);
            // The expected picture is looked up through the sample's own presentation time. With
            // B-frames, position i in the file is generally not picture i on screen, so s.md5[i]
            // would be the wrong reference here.
            const int64_t shown = frameIndex(s, s.samples[i].gopInfo.times[0]);
            EXPECT_EQ(frameIndex(s, answers[0]->data(0).decodedTime), shown);
            EXPECT_EQ(picture->SourceMd5(), s.md5[size_t(shown)]);
            EXPECT_EQ(answers[0]->data(0).time, s.samples[i].time);
            // Driving once more with no packet must bring nothing out; a restart that decoded
            // several samples to reach its target still owes a single answer.
            if (restart)
                EXPECT_TRUE(driveCodec(*codec, nullptr).empty()) << "exactly one answer";
        }
    }
}

TEST_P(Codecs, RestartFeedsWhatTheSliceTypesRequire)
{
    const Stream s = stream();
    ASSERT_TRUE(s.ok) << s.path;
    Parameters p(s.format, s.record);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // The back-end is driven directly, without the codec around it, because the recording
        // subclass is what reveals the buffers it was given.
        RecordingDecoder dec(s.type);
        ASSERT_TRUE(dec.init(0, &p, 2));
        auto request = gopRequestFor(s, 12 + size_t(k), true);
        // A restart request carries the twelve samples of its GOP in one item. Their addresses
        // become the key for turning fed buffers back into GOP positions, and the request has to
        // stay alive for that.
        std::vector<const IBuffer*> gop;
        for (int j = 0; j < 12; ++j)
            gop.push_back(request->data(0).getData(j).get());
        // The expected positions from ffmpeg's picture types: the requested sample, the B-frames
        // right before it and every other non-B sample (H.264); every sample up to it (HEVC).
        std::vector<int> expected;
        // Stays true while the walk back from k has met nothing but B-frames. Example with stored
        // types I P B B P B B and k = 6: positions 6 and 5 are leading B-frames, 4 is a P-frame
        // and ends the run, 3 and 2 are skipped, 1 and 0 are kept. H.264 thus expects 0 1 4 5 6,
        // HEVC 0 to 6.
        bool leading = true;
        for (int j = k; j >= 0; --j) {
            // Types are keyed by presentation time, not by stored position; at() throws for an
            // unknown time, so a gap in the table cannot pass for a non-B picture.
            const bool b = s.pictureType.at(s.samples[size_t(12 + j)].gopInfo.times[0].value) == 'B';
            // The walk goes backwards, so inserting at the front leaves the list in ascending feed
            // order.
            if (s.type == ImageFormat::HEVC || leading || !b)
                expected.insert(expected.begin(), j);
            if (!b)
                leading = false;
        }
        auto answers = goptest::drive(dec, request);
        std::vector<int> fed;
        // A buffer that is not part of the request maps to 12, a position that no expected list
        // contains, so it shows up as a mismatch.
        for (const IBuffer* b : dec.fed)
            fed.push_back(int(std::find(gop.begin(), gop.end(), b) - gop.begin()));
        // Comparing the lists as a whole checks the feed order as well as the choice of samples.
        EXPECT_EQ(fed, expected);
        ASSERT_EQ(answers.size(), 1u);
        auto picture = pictureOf(answers[0]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->SourceMd5(), s.md5[size_t(frameIndex(s, s.samples[12 + size_t(k)].gopInfo.times[0]))]);
    }
}

TEST_P(Codecs, ConvertDecodesOneItem)
{
    const Stream s = stream();
    ASSERT_TRUE(s.ok) << s.path;
    InterFrameDecoder codec(s.type);
    Parameters p(s.format, s.record);
    ASSERT_TRUE(codec.Init(0, &p, 1));
    MediaData item = gopRequestFor(s, 3, false)->data(0);
    // Convert rewrites the item in place, so the start time and the expected picture time have to
    // be saved first.
    const MediaTime start = item.time;
    // Inside a GOP request, times is indexed by GOP position, so entry 3 belongs to the requested
    // sample.
    const MediaTime shown = item.gopInfo.times[3];
    EXPECT_EQ(codec.Convert(item, &goptest::heapAlloc), Errors::NoError);
    ASSERT_FALSE(item.isFailed());
    EXPECT_EQ(item.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(item.decodedTime, shown);
    EXPECT_EQ(item.time, start);
    auto b = std::dynamic_pointer_cast<DecodedPictureBuffer>(item.getData(0));
    ASSERT_TRUE(b && b->picture());
    EXPECT_EQ(b->picture()->SourceMd5(), s.md5[size_t(frameIndex(s, shown))]);
    // An item of the output format is left as it is.
    EXPECT_EQ(codec.Convert(item, &goptest::heapAlloc), Errors::NoError);
    EXPECT_EQ(item.decodedTime, shown);
}

namespace {

// A pipeline pool that remembers every block it handed out.
class RecordingPool final : public BufferPool, public std::enable_shared_from_this<RecordingPool> {
public:
    // Buffers are created against this pool and not against mPool, so that their blocks come
    // through block_alloc below and are recorded. shared_from_this needs the pool to be owned by a
    // shared_ptr, which make_shared in the test provides.
    std::shared_ptr<IBuffer> alloc(unsigned int size) override { return Buffer::create(size, shared_from_this()); }
    void runGC() override { mPool->runGC(); }
    void* block_alloc(unsigned int size) override
    {
        // The real allocation happens outside the lock, which protects just the list. The codec
        // runs with two threads, so requests may arrive concurrently. A null block is passed on
        // but not recorded.
        void* b = mPool->block_alloc(size);
        std::lock_guard<std::mutex> g(mLock);
        if (b)
            mBlocks.emplace_back(static_cast<const uint8_t*>(b), size);
        return b;
    }
    // The range stays in mBlocks after its block is returned, so holds() answers whether memory
    // was ever handed out by this pool, not whether it is still in use.
    void block_dealloc(unsigned int size, void* block) override { mPool->block_dealloc(size, block); }
    // Whether [p, p + n) lies inside one block handed out.
    bool holds(const void* p, size_t n) const
    {
        const auto* at = static_cast<const uint8_t*>(p);
        std::lock_guard<std::mutex> g(mLock);
        // The end is inclusive: in a block of 100 bytes, offset 60 with n = 40 fits and n = 41
        // does not. A span that runs across two neighbouring blocks is refused.
        for (const auto& b : mBlocks)
            if (at >= b.first && at + n <= b.first + b.second)
                return true;
        return false;
    }

private:
    // Does the actual allocating; the outer pool just keeps the records.
    std::shared_ptr<BufferPool> mPool = Buffer::createPool();
    mutable std::mutex mLock;
    std::vector<std::pair<const uint8_t*, size_t>> mBlocks;
};

} // namespace

// Samples read into the pipeline's pool are decoded into that pool: the decoder's own planes and
// the BGRA picture handed on lie inside its blocks (nothing is copied out of FFmpeg's memory),
// and every picture is still ffmpeg's.
TEST_P(Codecs, PicturesAreDecodedIntoThePoolTheSamplesCameFrom)
{
    const Stream s = stream();
    ASSERT_TRUE(s.ok) << s.path;
    auto pool = std::make_shared<RecordingPool>();
    auto codec = openCodec(s);
    std::vector<PacketPtr> answers;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        PacketPtr p = requestFor(s, i);
        MediaData& d = p->data(0);
        auto from = d.getData(0);
        ASSERT_TRUE(from);
        // The compressed bytes move into a block of the recording pool before the codec sees them.
        // The sample's buffer is what tells the codec which pool to use, so the swap has to come
        // before driveCodec.
        auto into = pool->alloc(from->size);
        ASSERT_TRUE(into && into->data);
        std::memcpy(into->data, from->data, from->size);
        d.setData(into);
        for (auto& a : driveCodec(*codec, p))
            answers.push_back(a);
    }
    for (auto& a : driveCodec(*codec, endOfStreamMarker()))
        answers.push_back(a);
    ASSERT_EQ(answers.size(), s.samples.size() + 1);
    for (size_t i = 0; i < s.samples.size(); ++i) {
        SCOPED_TRACE(i);
        auto picture = pictureOf(answers[i]);
        ASSERT_TRUE(picture);
        // The frame belongs to the picture, which must be kept alive while its planes are
        // examined.
        const AVFrame* own = picture->source;
        ASSERT_TRUE(own);
        for (int plane = 0; plane < 3; ++plane) {
            // In 4:2:0 the chroma planes have half the rows, rounded up: 240 luma rows give 120,
            // and 5 would give 3. The span uses linesize rather than width, so row padding has to
            // lie inside the pool too.
            const int rows = plane == 0 ? own->height : (own->height + 1) / 2;
            EXPECT_TRUE(pool->holds(own->data[plane], size_t(own->linesize[plane]) * size_t(rows)))
                << "plane " << plane << " of the decoder's picture";
            EXPECT_EQ(uintptr_t(own->data[plane]) % 32, 0u) << "aligned as libavcodec asks";
        }
        EXPECT_EQ(picture->SourceMd5(), s.md5[i]);
        auto bgra = answers[i]->data(0).getData(0);
        ASSERT_TRUE(bgra);
        EXPECT_TRUE(pool->holds(bgra->data, bgra->size)) << "the BGRA picture";
        EXPECT_EQ(md5Of(bgra->data, bgra->size), s.bgraMd5[i]);
    }
}

// The generator's result becomes the end of the test name, where googletest accepts letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(H26x, Codecs, ::testing::Values(ImageFormat::H264, ImageFormat::HEVC),
                         [](const ::testing::TestParamInfo<ImageFormat::Formats>& i) {
                             return i.param == ImageFormat::H264 ? std::string("H264") : std::string("HEVC");
                         });

TEST(InterFrameDecoderLive, OnePacketPerInputFirstPictureAtOnce)
{
    const Stream s = liveStream();
    ASSERT_TRUE(s.ok) << s.path;
    auto codec = openCodec(s, 1);
    ASSERT_EQ(codec->decoder()->mode(), GopDecoderBase::StreamDecoding);
    // The stream is joined at sample 3: the inputs before the IDR at 10 are thrown away.
    bool first = true;
    // Joining at sample 3 means inputs 3 to 9 have no IDR to build on. They are still answered,
    // with CodecFailed, and from sample 10 on there must be a picture for each input.
    for (size_t i = 3; i < s.samples.size(); ++i) {
        SCOPED_TRACE(i);
        // The 9 is the generation. It has to reappear on the output, which is a new packet and not
        // the input.
        auto input = requestFor(s, i, 9);
        // The reset drops the GOP details that the file reader filled in; the times are put back
        // because they are still needed for the input.
        input->data(0).gopInfo = GopInfo();
        input->data(0).gopInfo.times = s.samples[i].gopInfo.times;
        auto out = driveCodec(*codec, input);
        // One output per input, and output i is picture i, so nothing may be delayed for
        // reordering.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NE(out[0], input);
        EXPECT_EQ(out[0]->generation, 9u);
        if (i < 10) {
            EXPECT_EQ(out[0]->data(0).getError(), Errors::CodecFailed);
            continue;
        }
        auto picture = pictureOf(out[0]);
        ASSERT_TRUE(picture) << (first ? "the first picture comes at once" : "");
        first = false;
        EXPECT_EQ(picture->SourceMd5(), s.md5[i]);
        EXPECT_EQ(out[0]->data(0).format.image.type, ImageFormat::BGRA8Bit);
    }
    // Both queues must be empty although no end marker was sent: live decoding holds nothing back
    // that would need draining.
    EXPECT_EQ(codec->decoder()->processingSize(), 0u);
    EXPECT_EQ(codec->decoder()->reorderSize(), 0u);
}

TEST(InterFrameDecoderNode, WorkerDecodesTheFileInOrder)
{
    const Stream s = x264SlicedStream();
    ASSERT_TRUE(s.ok);
    auto codec = std::shared_ptr<InterFrameDecoder>(openCodec(s, 0, 4));
    auto node = MediaNode::create<DecoderBase>(codec, nullptr, 0u, 4);
    auto sink = MediaNode::create<mediatest::SinkNode>();
    node->setOutputNode(sink);
    for (size_t i = 0; i < s.samples.size(); ++i)
        node->newPacket(requestFor(s, i));
    node->newPacket(goptest::endOfStreamItem(s.format));
    // Decoding runs on the node's worker, so the arrivals may be read only after this wait. The
    // end-of-stream item reaches the sink too and accounts for the extra one.
    ASSERT_TRUE(sink->waitForPackets(s.samples.size() + 1));
    const auto arrivals = sink->arrivals();
    for (size_t i = 0; i < s.samples.size(); ++i) {
        // Arrival i is compared with picture i, which makes this a check of the order as well as
        // of the content.
        auto picture = pictureOf(arrivals[i].packet);
        ASSERT_TRUE(picture) << i;
        EXPECT_EQ(picture->SourceMd5(), s.md5[i]) << i;
    }
    node->destroyHub();
}

namespace {

// The two record kinds damage the configuration before Init; the others leave Init alone and alter
// or drop samples on their way in.
enum class Damage { CorruptBytes, SampleRemoved, LengthPastEnd, TruncatedRecord, LyingRecord, EmptySample };

struct DamageCase {
    const char* label;
    Damage damage;
    bool hevc;
};

// A copy, so that the damage does not reach the stream's own sample. The buffer must not be null.
std::vector<uint8_t> copyOf(const std::shared_ptr<IBuffer>& b) { return {b->data, b->data + b->size}; }

} // namespace

class BadInput : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BadInput, EveryRequestIsAnsweredAndNothingGrows)
{
    const DamageCase c = GetParam();
    const Stream s = c.hevc ? x265Stream() : x264Stream();
    ASSERT_TRUE(s.ok);
    std::vector<uint8_t> record = s.record;
    // Six bytes end an avcC right after the parameter-set count in byte 5, and twenty end an hvcC
    // before its array count in byte 22.
    if (c.damage == Damage::TruncatedRecord)
        record.resize(c.hevc ? 20 : 6);
    if (c.damage == Damage::LyingRecord) {
        if (c.hevc)
            record[22] = 0xff; // numOfArrays far beyond the record
        else
            record[5] = 0xff, record[7] = 0xff; // 31 parameter sets; the first one's length past the end
    }
    InterFrameDecoder codec(s.type);
    Parameters p(s.format, record);
    // The result is kept, not asserted, because a lying record may be accepted or refused. A
    // truncated one must be refused, and the loop below handles both outcomes.
    const bool opened = codec.Init(0, &p, 2);
    if (c.damage == Damage::TruncatedRecord)
        EXPECT_FALSE(opened);
    // The fixed seed gives the same damage on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    size_t answered = 0, sent = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        // The removed sample is not counted in sent either, so the final balance still holds.
        if (c.damage == Damage::SampleRemoved && i == 4)
            continue;
        auto request = requestFor(s, i);
        MediaData& d = request->data(0);
        std::vector<uint8_t> bytes = copyOf(d.getData(0));
        // Samples 1, 4, 7 and so on are hit. Starting at byte 4 spares the first length prefix, so
        // the damage lands in the coded data behind it, at steps of 1 to 7 bytes.
        if (c.damage == Damage::CorruptBytes && i % 3 == 1)
            for (size_t k = 4; k < bytes.size(); k += 1 + random() % 7)
                bytes[k] = uint8_t(random());
        // With these leading bytes a four-byte big-endian length is at least 0x7fff0000, over two
        // billion, yet still positive as a signed 32-bit number.
        if (c.damage == Damage::LengthPastEnd && i % 4 == 2)
            bytes[0] = 0x7f, bytes[1] = 0xff;
        // Two bytes are fewer than a four-byte length prefix, so not even the first length can be
        // read.
        if (c.damage == Damage::EmptySample && i == 5)
            bytes.resize(2);
        d.setData(goptest::bytes(bytes));
        ++sent;
        for (auto& a : driveCodec(codec, request)) {
            ++answered;
            // A codec that failed to open still has to return its requests, marked as failed, or a
            // caller would wait for them forever.
            if (!opened)
                EXPECT_EQ(a->data(0).getError(), Errors::CodecFailed);
        }
        // The decoder is null when Init failed, so the limits apply to an opened codec. The
        // processing list may exceed the backlog limit by one.
        if (codec.decoder()) {
            EXPECT_LE(codec.decoder()->reorderSize(), codec.decoder()->backlogLimit());
            EXPECT_LE(codec.decoder()->processingSize(), size_t(codec.decoder()->backlogLimit()) + 1);
        }
    }
    // The marker counts as one more answer, also when the codec never opened.
    answered += driveCodec(codec, endOfStreamMarker()).size();
    EXPECT_EQ(answered, sent + 1) << "every request is answered once";
}

INSTANTIATE_TEST_SUITE_P(H26x, BadInput,
                         ::testing::Values(DamageCase{"CorruptH264", Damage::CorruptBytes, false},
                                           DamageCase{"CorruptHEVC", Damage::CorruptBytes, true},
                                           DamageCase{"SampleRemovedH264", Damage::SampleRemoved, false},
                                           DamageCase{"SampleRemovedHEVC", Damage::SampleRemoved, true},
                                           DamageCase{"LengthPastEndH264", Damage::LengthPastEnd, false},
                                           DamageCase{"LengthPastEndHEVC", Damage::LengthPastEnd, true},
                                           DamageCase{"TruncatedAvcC", Damage::TruncatedRecord, false},
                                           DamageCase{"TruncatedHvcC", Damage::TruncatedRecord, true},
                                           DamageCase{"LyingAvcC", Damage::LyingRecord, false},
                                           DamageCase{"LyingHvcC", Damage::LyingRecord, true},
                                           DamageCase{"EmptySampleH264", Damage::EmptySample, false}),
                         [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.label); });
