// The transfer conversation and queue rules against a root whose sends are recorded and whose
// received messages are fed in by the test.
#include "CVynSwitcher.h"
#include "CVynSwitcherAudio.h"
#include "InitialState.h"
#include "TransferFrames.h"
#include "TransferQueue.h"
#include "TransferTestSupport.h"
#include "TyvClientAtomParser.h"
#include "AtomBytes.h"
#include "TransferAnswers.h"
#include "ScriptedRandom.h"
#include <algorithm>
#include "VideoModes.h"

#include <cstring>
#include <stdexcept>
#include <mutex>

using namespace transfertest;
using sim::Bytes;

namespace {


// Drives the transfer engine from both ends without a connection. Messages from the switcher are
// built here and pushed through Feed into the atom parser, and what the root sends lands in `sent`
// through the send hook. A test queues a transfer, waits with WaitSent for the message it expects,
// answers with Grant, Data or Small, and reads the outcome from its TransferEvents. Sends may
// happen while the test is reading, so `sent` is read and written under `mu`.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynInstallTransferFeatures();
        TransferQueue::SetInactivityLimitMs(10000);
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        // The hook records a message before it gives the result, so a send made to fail through
        // sendResult still shows up in Sent and Codes.
        root->SetSendHookForTesting([this](const uint8_t* p, uint16_t n) {
            std::lock_guard<std::mutex> l(mu);
            sent.emplace_back(p, p + n);
            return sendResult.load();
        });
        for (const Bytes& a : sim::BuildInitialState(sim::Topology::T0(4)))
            Feed(a);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so the root can still be
        // null here.
        if (root)
            root->Release();
        // The send hook holds a pointer to this fixture, so the root has to be gone before the
        // fixture's members are destroyed. Dropping this reference need not be the end of the
        // root, hence the wait.
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
        // The limit is static and outlives the test, so a test that shortens it must not pass its
        // value on to the next one.
        TransferQueue::SetInactivityLimitMs(10000);
    }
    // Takes a copy, so the parser gets writable bytes of its own and a const message can be fed.
    // The length is cut to 16 bits, so messages must stay below 65536 bytes.
    void Feed(Bytes b) { TyvClientAtomParser(root, nullptr, uint16_t(b.size()), b.data()); }
    std::vector<Bytes> Sent(uint32_t code)
    {
        // Copies are made under the lock, so the caller can look through them while further sends
        // are being recorded.
        std::lock_guard<std::mutex> l(mu);
        std::vector<Bytes> out;
        for (const Bytes& b : sent)
            if (sim::AtomCode(b) == code)
                out.push_back(b);
        return out;
    }
    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> l(mu);
        std::vector<uint32_t> out;
        // Keeps the codes whose first letter is F, in sending order. Other messages from the root
        // then cannot shift the positions that tests check, such as codes[1].
        for (const Bytes& b : sent)
            if ((sim::AtomCode(b) >> 24) == 'F')
                out.push_back(sim::AtomCode(b));
        return out;
    }
    bool WaitSent(uint32_t code, size_t n, int ms = 3000)
    {
        // Counts add up over the whole test, so to wait for a second setup message a test asks for
        // n = 2, not for one more.
        return WaitFor([&] { return Sent(code).size() >= n; }, ms);
    }
    void Grant(uint16_t id, uint32_t chunk, uint16_t credit)
    {
        // A grant carries the transfer's id at 8, the chunk size at 12 and the number of data
        // messages it lets out at 16.
        Bytes a = sim::MakeAtom("FTCD", 20);
        sim::ByteWriter(a).u16(8, id).u32(12, chunk).u16(16, credit);
        Feed(a);
    }
    void Small(const char (&code)[5], uint16_t id, uint8_t byte10 = 0)
    {
        // The short answers share one layout: the id at 8 and one byte at 10, which holds the
        // error code in "FTDE" and stays 0 for "FTDC".
        Bytes a = sim::MakeAtom(code, 12);
        sim::ByteWriter(a).u16(8, id).u8(10, byte10);
        Feed(a);
    }
    void Data(uint16_t id, const Bytes& data, uint16_t claimed, size_t size = 0)
    {
        // Without a size, the message is the 12-byte header plus the data, rounded up to a
        // multiple of 4: 5 data bytes give 17, so 20. A size passed in must be at least 12,
        // because size - 12 below is unsigned. `claimed` is written as it is, so a test can
        // announce more than it delivers.
        if (!size)
            size = (12 + data.size() + 3) & ~size_t(3);
        Bytes a = sim::MakeAtom("FTDa", size);
        sim::ByteWriter(a).u16(8, id).u16(10, claimed).bytes(12, data.data(), std::min(data.size(), size - 12));
        Feed(a);
    }
    CVynSwitcherTransferUploadLabel* Label(uint32_t slot, uint8_t fill = 3)
    {
        auto* l = new CVynSwitcherTransferUploadLabel(root);
        std::vector<uint8_t> image(28800, fill);
        // One byte differs from the fill, so a test that decodes the upload can tell that
        // positions survived, not just the fill value. The image dies on return, so the tests rely
        // on the label having kept its own data. The caller releases the label.
        image[5] = 9;
        EXPECT_EQ(l->prepareUpload(slot, image.data(), uint32_t(image.size())), S_OK);
        return l;
    }
    TransferQueue* Queue() { return TransferQueue::Of(root); }

    CVynSwitcher* root = nullptr;
    std::mutex mu;
    std::vector<Bytes> sent;
    // Atomic because a test changes it while the hook may be reading it, and the hook reads it
    // outside any agreement with the test.
    std::atomic<HRESULT> sendResult{S_OK};
};

// Walks one label through the conversation: setup, first grant, finalise, data, second grant,
// completion. The first grant has a single credit, so the test can stop in the middle and look at
// the order.
TEST_F(Engine, LabelConversationFinalisesBeforeDataAndSendsOnlyAgainstCredits)
{
    auto* label = Label(3);
    TransferEvents ev;
    label->AddCallback(&ev);
    ASSERT_EQ(label->Queue(), S_OK);
    EXPECT_EQ(label->Queue(), E_INVALIDARG); // queued once only
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    Bytes setup = Sent(VynFourCC("FTSD"))[0];
    const uint16_t id = sim::Get16(setup, 8);
    EXPECT_EQ(id, label->GetTransferId());
    EXPECT_EQ(sim::Get16(setup, 10), 0xFFFF);
    EXPECT_EQ(sim::Get32(setup, 12), 3u);
    // The announced size is that of the image before coding; the data messages add up to less.
    EXPECT_EQ(sim::Get32(setup, 16), 28800u);
    EXPECT_EQ(sim::Get8(setup, 20), 2);
    EXPECT_EQ(sim::Get8(setup, 21), 1);
    EXPECT_TRUE(Sent(VynFourCC("FTFD")).empty()); // only after the first grant

    Grant(id, 1396, 1);
    ASSERT_TRUE(WaitSent(VynFourCC("FTDa"), 1));
    auto codes = Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[1], VynFourCC("FTFD"));
    Bytes fin = Sent(VynFourCC("FTFD"))[0];
    EXPECT_EQ(sim::GetText(fin, 10, 64), "Label");
    // A label's finalise message leaves the 16 hash bytes at 202 zero, where a frame upload puts
    // its MD5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sim::Get8(fin, 202 + i), 0);
    // The whole label codes into a few messages; one credit lets one out.
    EXPECT_EQ(Sent(VynFourCC("FTDa")).size(), 1u);
    // 100 credits are more than the rest of the label needs, so from here credit no longer holds
    // anything back.
    Grant(id, 1396, 100);
    Small("FTDC", id);
    EXPECT_EQ(ev.WaitEnd(), "complete");
    EXPECT_EQ(ev.Progress().back(), 1.0);
    EXPECT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    // The coded data decodes to the image.
    Bytes coded;
    for (const Bytes& d : Sent(VynFourCC("FTDa"))) {
        // The count at 10 leaves out the padding. With n = 6 the message is 12 + 6 = 18 bytes,
        // padded to 20, and copying those 2 extra bytes would corrupt the coded stream.
        uint16_t n = sim::Get16(d, 10);
        EXPECT_EQ(d.size(), (12u + n + 3) & ~3u);
        coded.insert(coded.end(), d.begin() + 12, d.begin() + 12 + n);
    }
    Bytes decoded;
    ASSERT_TRUE(sim::SimRleDecode(coded, decoded, 28800));
    ASSERT_EQ(decoded.size(), 28800u);
    EXPECT_EQ(decoded[5], 9);
    EXPECT_EQ(Sent(VynFourCC("FTFD")).size(), 1u);
    // `ev` lives on the stack, so it is unregistered before the transfer's reference is dropped
    // and the test returns.
    label->RemoveCallback(&ev);
    label->Release();
}

// `code` is the byte sent in "FTDE" and `end` the event that finally closes the transfer. For code
// 1 that end comes from a second error, since the first one leads to a retry.
struct ErrorCase {
    uint8_t code;
    const char* end;
};

class EngineErrors : public Engine, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(EngineErrors, ErrorCodesEndOrRetryTheTransfer)
{
    auto* label = Label(1);
    TransferEvents ev;
    label->AddCallback(&ev);
    ASSERT_EQ(label->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    const uint16_t id = label->GetTransferId();
    // Ids are random 16-bit values; the cast turns 0xFFFF + 1 into 0, so the neighbour differs
    // from the real id in that case too.
    Small("FTDE", uint16_t(id + 1), GetParam().code); // another id: ignored
    // Taken before the error is fed, so the measured time covers the whole pause before the retry.
    auto start = std::chrono::steady_clock::now();
    Small("FTDE", id, GetParam().code);
    if (GetParam().code == 1) {
        ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 2));
        // The setup is repeated after a pause, not at once. The check is a lower bound, so a slow
        // machine cannot fail it.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
        auto setups = Sent(VynFourCC("FTSD"));
        // The retry repeats the setup byte for byte, id included, so `id` still addresses the
        // transfer below.
        EXPECT_EQ(setups[0], setups[1]);
        EXPECT_TRUE(ev.Ends().empty());
        // The retried transfer is still running and has reported nothing; code 2 now ends it,
        // which gives the "failed" of the table.
        Small("FTDE", id, 2);
    }
    EXPECT_EQ(ev.WaitEnd(), GetParam().end);
    EXPECT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    EXPECT_EQ(ev.Ends().size(), 1u);
    label->RemoveCallback(&ev);
    label->Release();
}

INSTANTIATE_TEST_SUITE_P(Codes, EngineErrors,
                         ::testing::Values(ErrorCase{1, "failed"}, ErrorCase{6, "cancelled"}, ErrorCase{2, "failed"},
                                           ErrorCase{9, "failed"}));

// Each transfer draws its id from the system's random source when it is made: the low 16 bits
// of a fresh value, carried by its setup message. Without a value no transfer is made at all.
TEST_F(Engine, TransferIdsAreFreshDrawsAndNoneWithoutTheRandomSource)
{
    // Scripted values are handed out in the order pushed, so the ids depend on `first` being made
    // before `second`.
    switchertest::ScriptedRandom random;
    random.PushValue(0xABCD1234u);
    random.PushValue(0x0000FFFEu);
    auto* first = Label(1);
    auto* second = Label(2);
    EXPECT_EQ(first->GetTransferId(), 0x1234);
    EXPECT_EQ(second->GetTransferId(), 0xFFFE);
    ASSERT_EQ(first->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    EXPECT_EQ(sim::Get16(Sent(VynFourCC("FTSD"))[0], 8), 0x1234);

    random.PushError(EIO);
    // The constructor throws, so `new` gives the memory back itself and there is nothing to
    // release.
    EXPECT_THROW(new CVynSwitcherTransferUploadLabel(root), std::runtime_error);
    random.PushError(ENOSYS);
    EXPECT_THROW(new CVynSwitcherTransferDownloadMacro(root, 1), std::runtime_error);
    // Nothing is left over: two good values and two errors served four constructions, so an error
    // is not followed by another draw.
    EXPECT_EQ(random.Left(), 0u);
    EXPECT_EQ(Queue()->CountForTesting(), 1u);

    // `first` is at the head with its setup sent, so it is cancelled and the queue drained before
    // its release. `second` was not queued and needs no cancel.
    EXPECT_EQ(first->Cancel(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    first->Release();
    second->Release();
}

TEST_F(Engine, CancellingTheHeadSendsOneCancelAndAWaitingOneNothing)
{
    auto* head = Label(1);
    auto* waiting = new CVynSwitcherTransferDownloadMacro(root, 2);
    TransferEvents he, we;
    head->AddCallback(&he);
    waiting->AddCallback(&we);
    ASSERT_EQ(head->Queue(), S_OK);
    ASSERT_EQ(waiting->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    EXPECT_EQ(waiting->Cancel(), S_OK);
    // Read without waiting: the event has been delivered by the time Cancel returns.
    EXPECT_EQ(we.Ends(), std::vector<std::string>{"cancelled"});
    EXPECT_EQ(Queue()->CountForTesting(), 1u);
    EXPECT_EQ(head->Cancel(), S_OK);
    EXPECT_EQ(he.Ends(), std::vector<std::string>{"cancelled"});
    // The head does not have to leave the queue within Cancel, so this polls, unlike the check for
    // the waiting transfer above.
    ASSERT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    auto cancels = Sent(VynFourCC("FTAD"));
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(sim::Get16(cancels[0], 8), head->GetTransferId());
    // The waiting download did not start after the head went either, so cancelling really took it
    // out of the queue.
    EXPECT_TRUE(Sent(VynFourCC("FTSU")).empty());
    // Never queued: still told, then refused.
    auto* never = Label(4);
    TransferEvents ne;
    never->AddCallback(&ne);
    EXPECT_EQ(never->Cancel(), E_FAIL);
    EXPECT_EQ(ne.Ends(), std::vector<std::string>{"cancelled"});
    EXPECT_EQ(head->RemoveCallback(&he), S_OK);
    EXPECT_EQ(waiting->RemoveCallback(&we), S_OK);
    EXPECT_EQ(never->RemoveCallback(&ne), S_OK);
    // A braced list needs one element type, so the label and macro pointers are cast to their
    // common base.
    for (auto* t : {static_cast<CVynSwitcherTransfer*>(head), static_cast<CVynSwitcherTransfer*>(waiting),
                    static_cast<CVynSwitcherTransfer*>(never)})
        t->Release();
}

TEST_F(Engine, WrongChunkSizeFailsTheUpload)
{
    auto* label = Label(1);
    TransferEvents ev;
    label->AddCallback(&ev);
    ASSERT_EQ(label->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    // The other tests grant 1396. The 4 credits make sure that a lack of credit is not the reason
    // why no data goes out.
    Grant(label->GetTransferId(), 1392, 4);
    EXPECT_EQ(ev.WaitEnd(), "failed");
    EXPECT_TRUE(Sent(VynFourCC("FTDa")).empty());
    EXPECT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    label->RemoveCallback(&ev);
    label->Release();
}

TEST_F(Engine, LabelsOvertakeWaitingTransfersAndReplaceALabelOfTheSameInput)
{
    auto* running = new CVynSwitcherTransferDownloadMacro(root, 1);
    auto* clip = new CVynSwitcherTransferDownloadMacro(root, 2);
    auto* first = Label(3, 1);
    auto* other = Label(4, 2);
    auto* newer = Label(3, 5);
    TransferEvents replacedEvents;
    first->AddCallback(&replacedEvents);
    // Queued as running, clip, first, other, newer. Labels go ahead of the waiting clip, and
    // `newer` has the same input 3 as `first`, so it takes that place. The order becomes running,
    // newer, other, clip: four entries.
    for (CVynSwitcherTransfer* t : std::vector<CVynSwitcherTransfer*>{running, clip, first, other, newer})
        ASSERT_EQ(t->Queue(), S_OK);
    EXPECT_EQ(Queue()->CountForTesting(), 4u); // `newer` took `first`'s place
    ASSERT_TRUE(WaitSent(VynFourCC("FTSU"), 1));
    // Finish the running download; then the labels run, the newer label of input 3 first.
    Small("FTDC", running->GetTransferId());
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    Bytes s1 = Sent(VynFourCC("FTSD"))[0];
    EXPECT_EQ(sim::Get16(s1, 8), newer->GetTransferId());
    Grant(newer->GetTransferId(), 1396, 200);
    Small("FTDC", newer->GetTransferId());
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 2));
    EXPECT_EQ(sim::Get16(Sent(VynFourCC("FTSD"))[1], 8), other->GetTransferId());
    Grant(other->GetTransferId(), 1396, 200);
    Small("FTDC", other->GetTransferId());
    ASSERT_TRUE(WaitSent(VynFourCC("FTSU"), 2));
    // The clip was queued second but runs last, after both labels.
    EXPECT_EQ(sim::Get16(Sent(VynFourCC("FTSU"))[1], 8), clip->GetTransferId());
    EXPECT_TRUE(replacedEvents.Ends().empty());
    EXPECT_EQ(replacedEvents.refs, 2); // replaced silently, but still registered
    first->RemoveCallback(&replacedEvents);
    for (CVynSwitcherTransfer* t : std::vector<CVynSwitcherTransfer*>{running, clip, first, other, newer}) {
        // The clip is still running and gets cancelled; for the transfers that are already out of
        // the queue the result of Cancel does not matter.
        t->Cancel();
        t->Release();
    }
}

TEST_F(Engine, FrameDownloadFailures)
{
    // Decoding past width x height x 4 bytes.
    auto* big = new CVynSwitcherTransferDownloadFrame(root, 0, 1, true, VynSwitcherHash{});
    TransferEvents be;
    big->AddCallback(&be);
    ASSERT_EQ(big->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSU"), 1));
    // A run takes 24 bytes: eight 0xFE bytes, a 64-bit count and the 8-byte unit to repeat. This
    // count asks for 4294967295 units, about 34 GB, from one small message.
    Bytes run(24, 0);
    std::memset(run.data(), 0xFE, 8);
    sim::ByteWriter(run).u64(8, 0xFFFFFFFFull).u64(16, 7);
    Data(big->GetTransferId(), run, 24);
    EXPECT_EQ(be.WaitEnd(), "failed");
    EXPECT_EQ(Sent(VynFourCC("FTUA")).size(), 1u); // acknowledged first
    big->RemoveCallback(&be);
    big->Release();

    // A length past the message's end (delivered through the corrupt route).
    auto* longer = new CVynSwitcherTransferDownloadFrame(root, 0, 1, true, VynSwitcherHash{});
    TransferEvents le;
    longer->AddCallback(&le);
    ASSERT_EQ(longer->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSU"), 2));
    // The message is 28 bytes long, so 16 bytes follow the header, while its count says 200.
    Data(longer->GetTransferId(), Bytes(16, 1), 200, 28);
    EXPECT_EQ(le.WaitEnd(), "failed");
    longer->RemoveCallback(&le);
    longer->Release();

    // One unit short at completion.
    auto* shorter = new CVynSwitcherTransferDownloadFrame(root, 0, 1, true, VynSwitcherHash{});
    TransferEvents se;
    shorter->AddCallback(&se);
    ASSERT_EQ(shorter->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSU"), 3));
    const VideoModeRow* mode = root->GetVideoModeInfo();
    Bytes almost(24, 0);
    std::memset(almost.data(), 0xFE, 8);
    // A frame has width x height x 4 bytes, or width x height / 2 units of 8. At 1920 x 1080 that
    // is 1036800 units and the run gives 1036799. The run itself is valid, so the shortfall can
    // show up only when "FTDC" arrives.
    sim::ByteWriter(almost).u64(8, uint64_t(mode->width) * mode->height / 2 - 1).u64(16, 3);
    Data(shorter->GetTransferId(), almost, 24);
    Small("FTDC", shorter->GetTransferId());
    EXPECT_EQ(se.WaitEnd(), "failed");
    IVynSwitcherFrame* none = nullptr;
    EXPECT_EQ(shorter->GetDownloadedFrame(&none), E_FAIL);
    shorter->RemoveCallback(&se);
    shorter->Release();

    // A slot reported empty fails at begin without a message.
    auto* empty = new CVynSwitcherTransferDownloadFrame(root, 0, 1, false, VynSwitcherHash{});
    TransferEvents ee;
    empty->AddCallback(&ee);
    ASSERT_EQ(empty->Queue(), S_OK);
    EXPECT_EQ(ee.WaitEnd(), "failed");
    // Still the three setups of the downloads above.
    EXPECT_EQ(Sent(VynFourCC("FTSU")).size(), 3u);
    empty->RemoveCallback(&ee);
    empty->Release();
}

TEST_F(Engine, SilenceAfterBeginFailsWithACancel)
{
    // Set before queueing, so that the silence is measured against the short limit. The test feeds
    // nothing afterwards.
    TransferQueue::SetInactivityLimitMs(200);
    auto* down = new CVynSwitcherTransferDownloadMacro(root, 1);
    TransferEvents ev;
    down->AddCallback(&ev);
    ASSERT_EQ(down->Queue(), S_OK);
    EXPECT_EQ(ev.WaitEnd(), "failed");
    ASSERT_TRUE(WaitSent(VynFourCC("FTAD"), 1));
    EXPECT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    down->RemoveCallback(&ev);
    down->Release();
}

TEST_F(Engine, AudioPaddingAndOddSizes)
{
    struct Case {
        uint32_t size;
        HRESULT result;
        uint32_t announced;
    };
    // 10 is not a multiple of 4 and grows by 6 bytes to 16, the same step that takes 6006 to 6012
    // in the simulator test. 12 and 0 stay as they are, and the odd size 7 is refused.
    for (Case c : {Case{10, S_OK, 16}, Case{12, S_OK, 12}, Case{0, S_OK, 0}, Case{7, E_INVALIDARG, 0}}) {
        CVynSwitcherAudio* audio = CVynSwitcherAudio::CreateInstance(c.size);
        ASSERT_NE(audio, nullptr);
        auto* up = new CVynSwitcherTransferUploadAudio(root);
        CFStringRef name = CFStringCreateWithCString(nullptr, "a", kCFStringEncodingUTF8);
        EXPECT_EQ(up->prepareUpload(name, 1, audio), c.result) << c.size;
        CFRelease(name);
        if (c.result == S_OK) {
            EXPECT_EQ(up->GetPayloadSize(), c.announced) << c.size;
        }
        up->Release();
        audio->Release();
    }
}

TEST_F(Engine, ZeroSizeUploadFinalisesOnceRightAfterSetup)
{
    auto* label = new CVynSwitcherTransferUploadLabel(root);
    // A null image is accepted together with size 0.
    ASSERT_EQ(label->prepareUpload(2, nullptr, 0), S_OK);
    TransferEvents ev;
    label->AddCallback(&ev);
    ASSERT_EQ(label->Queue(), S_OK);
    // No grant has been fed yet. With no data to send, the finalise does not wait for credit as it
    // does for other labels.
    ASSERT_TRUE(WaitSent(VynFourCC("FTFD"), 1));
    auto codes = Codes();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], VynFourCC("FTSD"));
    // A late grant must not set off a second finalise, which the count at the end checks.
    Grant(label->GetTransferId(), 1396, 4);
    Small("FTDC", label->GetTransferId());
    EXPECT_EQ(ev.WaitEnd(), "complete");
    EXPECT_EQ(Sent(VynFourCC("FTFD")).size(), 1u);
    label->RemoveCallback(&ev);
    label->Release();
}

TEST_F(Engine, FailedDataSendFailsOnceAndLeavesTheQueue)
{
    auto* label = Label(1);
    TransferEvents ev;
    label->AddCallback(&ev);
    ASSERT_EQ(label->Queue(), S_OK);
    ASSERT_TRUE(WaitSent(VynFourCC("FTSD"), 1));
    // Changed after the setup went out. From here each send fails, including the finalise that the
    // grant sets off ahead of the data.
    sendResult = E_FAIL;
    Grant(label->GetTransferId(), 1396, 10);
    EXPECT_EQ(ev.WaitEnd(), "failed");
    EXPECT_TRUE(WaitFor([&] { return Queue()->CountForTesting() == 0; }));
    EXPECT_EQ(ev.Ends().size(), 1u);
    label->RemoveCallback(&ev);
    label->Release();
}

// The simulator decodes compressed data as it arrives after the finalise message: decoding in
// pieces split anywhere, even inside a run, gives what one decode of the whole gives.
TEST(SimRunLength, DecodingInPiecesEqualsDecodingTheWhole)
{
    Bytes raw(8 * 300);
    // Works in units of 8 bytes: of every 37 units, 20 are filled with 7 and form a run, and 17
    // hold changing bytes. The coded data so mixes run records with plain units.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = (i / 8) % 37 < 20 ? uint8_t(7) : uint8_t(i * 13);
    const Bytes coded = sim::SimRleEncode(raw);
    // Shorter output proves that runs were coded, so the small steps below do cut through run
    // records.
    ASSERT_LT(coded.size(), raw.size());
    Bytes whole;
    ASSERT_TRUE(sim::SimRleDecode(coded, whole, raw.size()));
    ASSERT_EQ(whole, raw);
    // 23 and 24 lie on either side of a whole 24-byte run record, 1 and 5 cut inside units, and
    // 100 covers several records at once.
    for (size_t step : {1u, 5u, 8u, 23u, 24u, 100u}) {
        Bytes arrived, out;
        size_t pos = 0;
        for (size_t at = 0; at < coded.size(); at += step) {
            arrived.insert(arrived.end(), coded.begin() + long(at), coded.begin() + long(std::min(coded.size(), at + step)));
            // `arrived` keeps growing and `pos` marks how much of it has been used. A unit or run
            // that is not complete yet is left in place and the call still succeeds; the next
            // piece completes it.
            ASSERT_TRUE(sim::SimRleDecodeMore(arrived, pos, out, raw.size())) << step;
            ASSERT_LE(pos, arrived.size());
        }
        EXPECT_EQ(pos, coded.size()) << step;
        EXPECT_EQ(out, raw) << step;
    }
    // Past the limit is refused, in pieces as whole.
    Bytes out;
    size_t pos = 0;
    // The limit is 2392 bytes, one unit less than the 2400 the data decodes to.
    EXPECT_FALSE(sim::SimRleDecodeMore(coded, pos, out, raw.size() - 8));
}

} // namespace
