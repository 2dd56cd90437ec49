// Received blocks walked by the dispatch thread into a root: messages cut off by the end of their
// block, in the middle of the receive ring and at its very end.
#include "AtomBytes.h"
#include "AtomDispatch.h"
#include "CVynSwitcher.h"
#include "InitialState.h"
#include "SwitcherTestSupport.h"
#include "TransferQueue.h"
#include "TyvAtom.h"
#include "TyvClientAtomParser.h"
#include "VynVideoFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using sim::Bytes;

namespace {

// Passes every message on to the root and notes what the root was given.
class Forwarder : public TyvClientDelegate {
public:
    explicit Forwarder(CVynSwitcher* root) : mRoot(root) {}

#define FORWARD(N)                                                                   \
    void HandleAtom##N(void* c, TyvAtom##N* a) override                              \
    {                                                                                \
        mRoot->HandleAtom##N(c, a);                                                  \
        Note(a->GetCode());                                                          \
    }
#define FORWARD_FromSwitcher(N) FORWARD(N)
#define FORWARD_ToSwitcher(N)
#define FORWARD_Both(N) FORWARD(N)
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) FORWARD_##dir(N)
#include "TyvAtomEachMessage.def"
#undef TYV_EACH_MESSAGE

    // A message of the code "Zgat" keeps the dispatch thread until Open.
    void HandleUnknownAtom(void* c, uint16_t length, void* atom) override
    {
        mRoot->HandleUnknownAtom(c, length, atom);
        const uint32_t code = TyvAtomHeader::NetworkCode(atom);
        if (code == sim::FourCC("Zgat")) {
            std::unique_lock<std::mutex> l(mMutex);
            mChanged.wait(l, [&] { return mOpen; });
        }
        Note(code);
    }
    void Open()
    {
        std::lock_guard<std::mutex> l(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    void HandleCorruptAtom(void* c, uint16_t length, void* atom) override
    {
        mRoot->HandleCorruptAtom(c, length, atom);
        Note(0, length);
    }

    // The codes handled so far (0 for a corrupt message), waiting until there are n.
    std::vector<uint32_t> WaitCodes(size_t n)
    {
        std::unique_lock<std::mutex> l(mMutex);
        mChanged.wait_for(l, std::chrono::seconds(10), [&] { return mCodes.size() >= n; });
        return mCodes;
    }
    std::vector<uint16_t> CorruptLengths()
    {
        std::lock_guard<std::mutex> l(mMutex);
        return mCorrupt;
    }

private:
    void Note(uint32_t code, uint16_t corruptLength = 0)
    {
        std::lock_guard<std::mutex> l(mMutex);
        mCodes.push_back(code);
        if (!code)
            mCorrupt.push_back(corruptLength);
        mChanged.notify_all();
    }
    CVynSwitcher* mRoot;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<uint32_t> mCodes;
    std::vector<uint16_t> mCorrupt;
    bool mOpen = false;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kCutOffData = {0xFF, 0xFF, 0x00, 0x00, 'F', 'T', 'D', 'a'};

class ReceivedIntoRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynInstallVideoFeatures();
        VynInstallTransferFeatures();
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        root->SetSendHookForTesting([](const uint8_t*, uint16_t) { return HRESULT(S_OK); });
        for (Bytes a : sim::BuildInitialState(sim::Topology::T0(4)))
            TyvClientAtomParser(root, nullptr, uint16_t(a.size()), a.data());
    }
    void TearDown() override
    {
        if (root)
            root->Release();
        // The root goes on its delete-later thread: gone before the next case counts roots.
        EXPECT_TRUE(switchertest::WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
    }
    // Queues a block, trying again while the ring is full (the thread frees it).
    static bool Queue(AtomDispatch& d, const Bytes& block)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!d.queueAtomData(block.data(), uint16_t(block.size())))
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        return true;
    }
    VynSwitcherInputId Program()
    {
        IVynSwitcherMixEffectBlockIterator* it = nullptr;
        IVynSwitcherMixEffectBlock* block = nullptr;
        VynSwitcherInputId id = -1;
        if (root->GetMixEffectBlockIterator(&it) == S_OK) {
            if (it->Next(&block) == S_OK) {
                block->GetProgramInput(&id);
                block->Release();
            }
            it->Release();
        }
        return id;
    }

    CVynSwitcher* root = nullptr;
};

// Each case: the capacity of the ring and the bytes of unknown filler before the cut-off message,
// so that its block ends in the middle of the ring (the next record right behind it) or one byte
// before the ring's end. The dispatch thread is held until everything is queued. The cut-off
// message is reported once, nothing past it is touched, and the blocks behind it are handled as
// they were sent.
TEST_F(ReceivedIntoRoot, CutOffDataMessageTouchesNothingPastItsBlock)
{
    const uint32_t prgi = TyvAtomProgramInputSelection::kCode;
    struct Case {
        const char* name;
        unsigned capacity;
        uint16_t filler;
    };
    // The gate's record takes 10 bytes, the cut-off block's 2 + filler + 8.
    for (const Case& c : {Case{"end of the ring", 64, 64 - 1 - 10 - 2 - 8},
                          Case{"middle of the ring", AtomDispatch::kQueueCapacity, 40}}) {
        SCOPED_TRACE(c.name);
        Forwarder forwarder(root);
        {
            AtomDispatch dispatch(&forwarder, c.capacity);
            ASSERT_TRUE(Queue(dispatch, sim::MakeAtom("Zgat", 8)));
            ASSERT_TRUE(Queue(dispatch, Concat({sim::MakeAtom("Zfil", c.filler), kCutOffData})));
            if (c.capacity == 64)
                forwarder.Open(); // the ring has no room for more
            ASSERT_TRUE(Queue(dispatch, sim::BuildProgramInput(0, 3)));
            ASSERT_TRUE(Queue(dispatch, sim::BuildProgramInput(0, 2)));
            forwarder.Open();
            const std::vector<uint32_t> codes = forwarder.WaitCodes(5);
            ASSERT_EQ(codes.size(), 5u);
            EXPECT_EQ(codes[0], sim::FourCC("Zgat"));
            EXPECT_EQ(codes[1], sim::FourCC("Zfil"));
            EXPECT_EQ(codes[2], 0u);
            EXPECT_EQ(codes[3], prgi);
            EXPECT_EQ(codes[4], prgi);
        }
        EXPECT_EQ(forwarder.CorruptLengths(), std::vector<uint16_t>{0xFFFF});
        EXPECT_EQ(Program(), 2);
    }
}

} // namespace
