// The codec interface, the combined codec, and the decoder and encoder nodes around fake codecs:
// per-packet conversion, stage forwarding, worker counts, the padded allocator, the queue path.
#include "CodecBase.h"
#include "CodecNodes.h"
#include "MediaTestSupport.h"
#include "NodeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace MediaLib;
using mediatest::SinkNode;

namespace {

// A codec whose answers the test sets; it records what reached it.
class FakeCodec : public CodecBase {
public:
    // Format numbers start at 0, so a test sets just the pair for the kind it exercises. The
    // worker-count cases rely on this: a decoder whose codec has no image types reports 0 video
    // workers.
    uint32_t fromImage = 0, toImage = 0, fromAudio = 0, toAudio = 0;
    bool intra = true, multi = false, initResult = true;
    int failStream = -1; // Convert marks this stream with 13 and answers 13
    int outputsPerInput = 0; // queue style: new packets per input
    // The counters are atomic because a node calls the codec from its worker threads while the
    // test thread reads the totals.
    std::atomic<int> inits{0}, threadInits{0}, messages{0}, converts{0};
    // Borrowed, not owned. Two fakes can point at the same vector, which gives one call sequence
    // across both stages rather than two separate counts.
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::mutex lock;
    std::vector<std::shared_ptr<MediaPacket>> pending;

    uint32_t FromImage() override { return fromImage; }
    uint32_t ToImage() override { return toImage; }
    uint32_t FromAudio() override { return fromAudio; }
    uint32_t ToAudio() override { return toAudio; }
    // The call is counted and logged before the result is returned, so a stage that refuses to
    // start still appears in the log.
    bool Init(int32_t, ICodecParameters*, uint32_t) override
    {
        ++inits;
        if (log)
            log->push_back(name + ".Init");
        return initResult;
    }
    void InitVideoThread() override { ++threadInits; }
    bool processMessage(std::shared_ptr<Messaging::Message>) override
    {
        ++messages;
        return true;
    }
    // Each successful call adds 100, so the frame number tells how many stages handled a stream: 1
    // becomes 101 after one stage and 201 after two. A failing stream keeps its number and carries
    // the error instead.
    Errors::Error Convert(MediaData& d, CodecAllocator) override
    {
        ++converts;
        if (d.streamId == failStream) {
            d.setError(Errors::CodecFailed, true);
            return Errors::CodecFailed;
        }
        d.frameNumber += 100;
        return Errors::NoError;
    }
    // Works in two modes. With outputsPerInput at 0 the base class converts the input in place.
    // Otherwise each input adds new packets to a first-in, first-out queue and each call hands out
    // one. A null input only drains, and out is written only when a packet is available.
    Errors::Error GetPacket(std::shared_ptr<MediaPacket> in, std::shared_ptr<MediaPacket>& out,
                            CodecAllocator alloc) override
    {
        if (!outputsPerInput)
            return CodecBase::GetPacket(in, out, alloc);
        // The new id encodes its source: input 1 gives 1010, 1011 and so on, input 2 gives 1020,
        // 1021. Ids stay distinct for up to ten outputs per input. The new packets get no data
        // streams.
        if (in)
            for (int i = 0; i < outputsPerInput; ++i)
                pending.push_back(MediaPacket::create(in->generation, 1000 + in->scheduleId * 10 + uint32_t(i),
                                                      in->flags, in->metaData));
        // Any nonzero answer means nothing was handed out, which is how a caller knows that the
        // queue is drained.
        if (pending.empty())
            return Errors::FileAccess;
        out = pending.front();
        pending.erase(pending.begin());
        return Errors::NoError;
    }
    bool IsIntraFrameCompressed() override { return intra; }
    bool IsMultiThreadedCodec() override { return multi; }
};

std::shared_ptr<MediaPacket> packetWithStreams(std::initializer_list<int> ids)
{
    auto p = MediaPacket::create(1, 1, MediaData::video, MediaPacket::MetaData());
    for (int id : ids) {
        MediaData& d = p->insertDataStream(id, MediaTime(0, 48000));
        // The fake compares failStream with this field and not with the key the stream is stored
        // under, so both must hold the same id.
        d.streamId = id;
        d.frameNumber = id;
        d.setData(MallocBuffer::alloc(16));
    }
    return p;
}

} // namespace

TEST(CodecInterface, PerPacketConvertAndDefaultGetPacket)
{
    struct Case {
        const char* name;
        std::vector<int> streams;
        int failStream;
        // A converted stream ends at its id plus 100 and a failed one stays at its id, so a
        // failure on stream 1 of 0, 1, 2 gives 100, 1, 102.
        std::vector<int64_t> frameNumbers; // afterwards, by ascending id
    };
    const std::vector<Case> cases = {
        {"empty packet", {}, -1, {}},
        {"all convert", {0, 1, 2}, -1, {100, 101, 102}},
        {"middle fails, later still converts", {0, 1, 2}, 1, {100, 1, 102}},
        {"first fails", {0, 1}, 0, {0, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodec codec;
        codec.failStream = c.failStream;
        auto p = MediaPacket::create(1, 1, MediaData::video, MediaPacket::MetaData());
        for (int id : c.streams) {
            MediaData& d = p->insertDataStream(id, MediaTime(0, 48000));
            d.streamId = id;
            d.frameNumber = id;
        }
        // The qualified name is needed because the fake's own Convert hides the packet overload of
        // the base class. The base version still reaches the fake's Convert for each stream, and
        // it answers 0 even when one fails: the error is found on that stream alone.
        EXPECT_EQ(codec.CodecBase::Convert(p, nullptr), 0u);
        std::vector<int64_t> numbers;
        for (auto& e : p->dataStore())
            numbers.push_back(e.second.frameNumber);
        EXPECT_EQ(numbers, c.frameNumbers);
        if (c.failStream >= 0) {
            EXPECT_EQ(p->data(c.failStream).getError(), 13u);
        }

        // The default GetPacket converts in place and leaves the output as passed.
        auto sentinel = MediaPacket::create(9, 9, 0, MediaPacket::MetaData());
        // Starting from a real packet rather than null makes both an overwrite and a reset of the
        // output visible.
        std::shared_ptr<MediaPacket> out = sentinel;
        FakeCodec again;
        EXPECT_EQ(again.GetPacket(packetWithStreams({0}), out, nullptr), 0u);
        EXPECT_EQ(out, sentinel);
        EXPECT_EQ(again.converts.load(), 1);
    }
}

TEST(CombinedCodec, FollowsItsStages)
{
    struct Case {
        bool firstIntra, firstMulti, secondIntra, secondMulti;
        // The expected values follow different rules: intra is the first stage's answer alone,
        // while multi is true if either stage says so. The second case shows both, with a second
        // stage that is intra and multi-threaded giving false and true.
        bool intra, multi;
    };
    for (const Case& c : {Case{true, false, true, false, true, false}, Case{false, false, true, true, false, true},
                          Case{true, true, false, false, true, true}, Case{false, false, false, false, false, false}}) {
        auto a = std::make_shared<FakeCodec>();
        auto b = std::make_shared<FakeCodec>();
        a->intra = c.firstIntra;
        a->multi = c.firstMulti;
        b->intra = c.secondIntra;
        b->multi = c.secondMulti;
        // The stages meet at type 16, which the combined codec doesn't report: outside it shows
        // the first stage's input, 109, and the last stage's output, 18.
        a->fromImage = 109;
        a->toImage = 16;
        b->fromImage = 16;
        b->toImage = 18;
        // Both stages offer audio on purpose, so the zeros expected below prove that the combined
        // codec reports no audio of its own.
        a->fromAudio = b->fromAudio = 13;
        a->toAudio = b->toAudio = 1001;
        CombinedCodec cc(a, b);
        EXPECT_EQ(cc.IsIntraFrameCompressed(), c.intra);
        EXPECT_EQ(cc.IsMultiThreadedCodec(), c.multi);
        EXPECT_EQ(cc.FromImage(), 109u);
        EXPECT_EQ(cc.ToImage(), 18u);
        EXPECT_EQ(cc.FromAudio(), 0u);
        EXPECT_EQ(cc.ToAudio(), 0u);
        // Each fake would answer true, so false together with a message count of 0 shows that the
        // message stops at the combined codec. Thread initialisation, in contrast, is passed on.
        EXPECT_FALSE(cc.processMessage(Messaging::SetPlaceholderGeneratorMessage::create(PlaceholderGenerator())));
        EXPECT_EQ(a->messages.load() + b->messages.load(), 0);
        cc.InitVideoThread();
        EXPECT_EQ(a->threadInits.load() + b->threadInits.load(), 2);
    }
}

TEST(CombinedCodec, InitAndConversionStopAtAFailingFirstStage)
{
    struct Case {
        const char* name;
        bool firstInit, secondInit, expected;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{"both", true, true, true, {"a.Init", "b.Init"}},
                          Case{"first fails", false, true, false, {"a.Init"}},
                          Case{"second fails", true, false, false, {"a.Init", "b.Init"}}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto a = std::make_shared<FakeCodec>();
        auto b = std::make_shared<FakeCodec>();
        // A shared log checks the order as well as the calls: the second stage must not be started
        // once the first has refused.
        a->log = b->log = &log;
        a->name = "a";
        b->name = "b";
        a->initResult = c.firstInit;
        b->initResult = c.secondInit;
        CombinedCodec cc(a, b);
        EXPECT_EQ(cc.Init(0, nullptr, 1), c.expected);
        EXPECT_EQ(log, c.calls);
    }
    auto a = std::make_shared<FakeCodec>();
    auto b = std::make_shared<FakeCodec>();
    // Only stream 0 fails in the first stage, so one packet covers both paths: stream 0 returns 13
    // without reaching the second stage, stream 1 passes through both.
    a->failStream = 0;
    CombinedCodec cc(a, b);
    auto p = packetWithStreams({0, 1});
    EXPECT_EQ(cc.Convert(p->data(0), nullptr), 13u);
    EXPECT_EQ(b->converts.load(), 0);
    EXPECT_EQ(cc.Convert(p->data(1), nullptr), 0u);
    EXPECT_EQ(p->data(1).frameNumber, 201); // both stages

    // A queue-style first stage: the second converts each packet the first hands out.
    auto q = std::make_shared<FakeCodec>();
    // One input queues 1010 and 1011. The first call returns 1010, the next one, with null input,
    // returns 1011, and a third finds the queue empty and fails.
    q->outputsPerInput = 2;
    auto conv = std::make_shared<FakeCodec>();
    CombinedCodec chain(q, conv);
    std::shared_ptr<MediaPacket> out;
    EXPECT_EQ(chain.GetPacket(packetWithStreams({0}), out, nullptr), 0u);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->scheduleId, 1010u);
    EXPECT_EQ(conv.get()->converts.load(), 0); // the new packet has no streams
    // Cleared before each further call so that a packet left over from the previous one can't
    // satisfy the check.
    out.reset();
    EXPECT_EQ(chain.GetPacket(nullptr, out, nullptr), 0u);
    EXPECT_EQ(out->scheduleId, 1011u);
    out.reset();
    EXPECT_NE(chain.GetPacket(nullptr, out, nullptr), 0u);
}

TEST(CodecNodes, WorkerCountsByCodecKind)
{
    struct Case {
        const char* name;
        bool encoder, video, intra, multi;
        // Passed to the decoder only; the encoder cases leave it at 0.
        uint32_t threads;
        // The last constructor argument, used when no thread count is given. An intra decoder
        // takes threads first, then this value, then 2 if both are 0.
        int reported;
        // A decoder has workers for its codec's kind only, and an inter-frame or multi-threaded
        // codec gets a single video worker even when 6 are asked for. An encoder has one audio
        // worker in each case here, whatever its codec handles.
        int videoWorkers, audioWorkers;
    };
    const std::vector<Case> cases = {
        {"decoder audio, 0", false, false, true, false, 0, 8, 0, 1},
        {"decoder audio, 3", false, false, true, false, 3, 8, 0, 3},
        {"decoder inter-frame", false, true, false, false, 6, 8, 1, 0},
        {"decoder multi-threaded", false, true, true, true, 0, 8, 1, 0},
        {"decoder intra, 0 on 8", false, true, true, false, 0, 8, 8, 0},
        {"decoder intra, 3", false, true, true, false, 3, 8, 3, 0},
        {"decoder intra, unknown", false, true, true, false, 0, 0, 2, 0},
        {"encoder multi-threaded", true, true, true, true, 0, 8, 1, 1},
        {"encoder intra on 6", true, true, true, false, 0, 6, 6, 1},
        {"encoder unknown", true, true, true, false, 0, 0, 2, 1},
        {"encoder audio codec", true, false, false, false, 0, 4, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto codec = std::make_shared<FakeCodec>();
        codec->intra = c.intra;
        codec->multi = c.multi;
        if (c.video) {
            codec->fromImage = 109;
            codec->toImage = 16;
        } else {
            codec->fromAudio = 1001;
            codec->toAudio = 13;
        }
        std::shared_ptr<ProcessNode> node;
        if (c.encoder)
            node = MediaNode::create<NewEncoderBase>(codec, 0u, 0u, c.reported);
        else
            node = MediaNode::create<DecoderBase>(codec, nullptr, c.threads, c.reported);
        EXPECT_EQ(node->getThreadCountVideo(), c.videoWorkers);
        EXPECT_EQ(node->getThreadCountAudio(), c.audioWorkers);
        EXPECT_EQ(codec->inits.load(), 0); // no clip, no Init
        if (c.video && !c.encoder) {
            ASSERT_EQ(node->getImageFormatsIn().size(), 1u);
            EXPECT_EQ(node->getImageFormatsIn()[0].type, 109u);
            EXPECT_EQ(node->getImageFormatsOut()[0].type, 16u);
        }
        node->destroyHub();
    }
}

namespace {

// Buffers whose block is shorter than asked when `shortBy` is set.
class ShortBuffer : public IBuffer {
public:
    // The subtraction is clamped because unsigned values would wrap: 16 bytes shortened by 100
    // must give 0, not a huge size.
    ShortBuffer(unsigned size, unsigned shortBy) : mBytes(size > shortBy ? size - shortBy : 0)
    {
        // Both pointers start at the same address, so a later difference between them is exactly
        // the distance the allocator moved data forward.
        data = mBytes.data();
        block = data;
        this->size = capacity = uint32_t(mBytes.size());
        mShort = shortBy;
    }
    // The shortage is handed on, so buffers made from this one come out short too.
    std::shared_ptr<IBuffer> create(unsigned size) override { return std::make_shared<ShortBuffer>(size, mShort); }
    // Nothing to do here, as the vector frees the bytes with the object.
    void release() override {}

private:
    std::vector<uint8_t> mBytes;
    unsigned mShort = 0;
};

} // namespace

TEST(CodecNodes, EncoderAllocatorPadsForTheWriter)
{
    struct Case {
        uint32_t padding, leading, shortBy;
        unsigned request;
        size_t offset;
        uint32_t length;
        bool header;
    };
    // With enough room, data starts after the leading part and the size is the request. In the
    // third case 5000 + 2048 bytes are asked for but 100 are missing, so data stays at the start
    // and the size is the whole block, 6948. The last case shows that padding alone, without a
    // leading part, still sets the header flag.
    for (const Case& c : {Case{32, 32, 0, 1000, 32, 1000, true}, Case{2048, 2048, 0, 5000, 2048, 5000, true},
                          Case{2048, 2048, 100, 5000, 0, 6948, true}, Case{0, 0, 0, 1000, 0, 1000, false},
                          Case{16, 0, 0, 100, 0, 100, true}}) {
        SCOPED_TRACE(std::to_string(c.padding) + "/" + std::to_string(c.leading) + " short " + std::to_string(c.shortBy));
        auto codec = std::make_shared<FakeCodec>();
        codec->fromImage = 16;
        codec->toImage = 101;
        auto node = MediaNode::create<NewEncoderBase>(codec, c.padding, c.leading, 2);
        MediaData d;
        // The stream's present buffer acts as the pattern for the new one, which is how the
        // shortage reaches the allocator.
        d.setData(std::make_shared<ShortBuffer>(16, c.shortBy));
        auto b = node->BufferAllocator(d, c.request);
        ASSERT_TRUE(b && b->data);
        EXPECT_EQ(size_t(b->data - static_cast<uint8_t*>(b->block)), c.offset);
        EXPECT_EQ(b->size, c.length);
        EXPECT_EQ((d.properties & MediaData::header) != 0, c.header);
        node->destroyHub();
    }
}

TEST(CodecNodes, QueueCodecSendsOnOnlyWhatItHandsOut)
{
    for (bool encoder : {false, true}) {
        SCOPED_TRACE(encoder ? "encoder" : "decoder");
        auto codec = std::make_shared<FakeCodec>();
        // Not intra, so the decoder runs a single video worker. The encoder is tested with audio,
        // where it also has one worker, so the queue is filled and drained in input order in both
        // rounds.
        codec->intra = false;
        codec->outputsPerInput = 3;
        uint32_t flags = MediaData::video;
        if (encoder) {
            codec->fromAudio = 13;
            codec->toAudio = 1001;
            flags = MediaData::audio;
        } else {
            codec->fromImage = 109;
            codec->toImage = 16;
        }
        std::shared_ptr<ProcessNode> node;
        if (encoder)
            node = MediaNode::create<NewEncoderBase>(codec, 0u, 0u, 2);
        else
            node = MediaNode::create<DecoderBase>(codec, nullptr, 0u, 2);
        auto sink = MediaNode::create<SinkNode>();
        node->setOutputNode(sink);
        node->newPacket(mediatest::makePacket(1, flags));
        node->newPacket(mediatest::makePacket(2, flags));
        // Two inputs with three outputs each make six packets. Ids 1 and 2 are missing from the
        // expected list because the inputs themselves are not sent on.
        ASSERT_TRUE(sink->waitForPackets(6));
        EXPECT_EQ(sink->ids(), (std::vector<uint32_t>{1010, 1011, 1012, 1020, 1021, 1022}));
        // The other kind passes untouched.
        auto other = mediatest::makePacket(3, encoder ? MediaData::video : MediaData::audio);
        node->newPacket(other);
        ASSERT_TRUE(sink->waitForPackets(7));
        // Compares pointers, so a copy with the same contents would fail.
        EXPECT_EQ(sink->arrivals().back().packet, other);
        node->destroyHub();
    }
}

TEST(CodecNodes, MessagesReachTheCodec)
{
    auto codec = std::make_shared<FakeCodec>();
    codec->fromImage = 109;
    codec->toImage = 16;
    auto node = MediaNode::create<DecoderBase>(codec, nullptr, 1u, 2);
    // Setting the generator on the node reaches the codec as one message, which is checked before
    // Play is sent so that the count covers this call alone.
    node->setPlaceholderImageGenerator([](PlaceholderImageType, void*, unsigned, unsigned, const std::wstring&) {
        return true;
    });
    EXPECT_EQ(codec->messages.load(), 1);
    EXPECT_TRUE(node->processMessage(Messaging::Message::create(Messaging::MessageType::Play)));
    node->destroyHub();
}

TEST(CodecNodes, IntraCodecOnSeveralWorkersKeepsArrivalOrder)
{
    auto codec = std::make_shared<FakeCodec>();
    codec->fromImage = 16;
    codec->toImage = 18;
    // The fake is intra by default, so the node really runs four workers. They may finish out of
    // turn, and the node has to restore the order before sending on.
    auto node = MediaNode::create<DecoderBase>(codec, nullptr, 4u, 8);
    auto sink = MediaNode::create<SinkNode>();
    node->setOutputNode(sink);
    std::vector<uint32_t> sent;
    for (uint32_t i = 1; i <= 200; ++i) {
        auto p = mediatest::makePacket(i, MediaData::video);
        // Matches the codec's input type, so that the packets are converted rather than just
        // passed along; the count of 200 conversions below confirms it.
        p->data(0).format.image.type = ImageFormat::Formats(16);
        node->newPacket(p);
        sent.push_back(i);
    }
    ASSERT_TRUE(sink->waitForPackets(200));
    EXPECT_EQ(sink->ids(), sent);
    // Read only after all 200 packets have arrived, when the count is final.
    EXPECT_EQ(codec->converts.load(), 200);
    node->destroyHub();
}
