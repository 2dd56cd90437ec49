// Frames, the manufacturing tests and the saving of the start-up settings: the root's members
// through their interfaces, with the root's sends caught on the way out.
#include "CVynSwitcher.h"
#include "CVynSwitcherFrame.h"
#include "ExitWhileRunning.h"
#include "TyvClientAtomParser.h"
#include "VynFeature.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// With every part linked, each kind of feature object has its maker.
TEST(FeatureParts, EveryKindIsClaimed)
{
    // Each missing kind is reported by name first, because the single true or false below would
    // not tell which maker is absent.
    for (VynFeatureKind kind : VynMissingFeatureKinds())
        ADD_FAILURE() << "no part makes " << VynFeatureKindName(kind);
    EXPECT_TRUE(VynFeaturePartsComplete());
}

// A connection thread may still be making the objects of a switcher's state (or a connect its
// root) while the process exits: the makers are there to the end.
TEST(FeatureParts, AThreadMakingFeaturesWhileTheProcessExitsFindsTheMakers)
{
    // The threadsafe style starts the test binary anew for the child process instead of carrying
    // on from a bare fork, so the child does not inherit locks held by threads that do not exist
    // in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child has to end with exit code 0. A crash in the running lambda while the process goes
    // down ends it by a signal or another code and fails the test.
    EXPECT_EXIT(testsupport::exitWhileRunning([] {
        (void)VynFeaturePartsComplete();
        (void)VynMakeFeature(VynFeatureKind::MixEffectBlock, VynFeatureArgs{});
    }),
                ::testing::ExitedWithCode(0), "");
}

// Runs each format through each size and checks that rows carry no padding: a 3 x 5 "2vuy" frame
// has rows of 3 * 2 = 6 bytes and 30 bytes in all.
TEST(Frames, EveryFormatIsWholeAndWritableToTheLastByte)
{
    const struct {
        uint32_t format;
        uint32_t bytesPerPixel;
    } formats[] = {{VynFourCC("2vuy"), 2}, {VynFourCC("argb"), 4}, {VynFourCC("xrgb"), 4}, {VynFourCC("yuva"), 4}};
    // The odd sizes would show up rounding or alignment of a row. 7680 x 4320 is the largest size
    // accepted; the refusal test below goes one past it in each direction.
    const struct {
        uint32_t width, height;
    } sizes[] = {{1, 1}, {3, 5}, {1920, 1080}, {7680, 4320}};
    for (const auto& f : formats)
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
            // Starts as a failure so that S_OK can only have been written by CreateInstance.
            HRESULT result = E_FAIL;
            CVynSwitcherFrame* frame = CVynSwitcherFrame::CreateInstance(result, f.format, s.width, s.height);
            ASSERT_EQ(result, S_OK);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->GetWidth(), s.width);
            EXPECT_EQ(frame->GetHeight(), s.height);
            EXPECT_EQ(frame->GetPixelFormat(), f.format);
            EXPECT_EQ(frame->GetRowBytes(), f.bytesPerPixel * s.width);
            void* bytes = nullptr;
            ASSERT_EQ(frame->GetBytes(&bytes), S_OK);
            ASSERT_NE(bytes, nullptr);
            // Widened before the multiplication so that the product is formed in 64 bits. The
            // largest frame here is 7680 * 4 * 4320 = 132710400 bytes.
            const uint64_t size = uint64_t(frame->GetRowBytes()) * frame->GetHeight();
            // Under AddressSanitizer a buffer one byte short fails here.
            std::memset(bytes, 0xA5, size);
            EXPECT_EQ(static_cast<uint8_t*>(bytes)[size - 1], 0xA5);
            // CreateInstance hands out one reference, so this release is the last one and the
            // frame and its bytes are gone afterwards.
            EXPECT_EQ(frame->Release(), 0u);
        }
    HRESULT result = E_FAIL;
    CVynSwitcherFrame* hd = CVynSwitcherFrame::CreateInstance(result, VynFourCC("2vuy"), 1920, 1080);
    ASSERT_NE(hd, nullptr);
    // 1920 pixels of 2 bytes make 3840 bytes a row, and 1080 such rows make 4147200.
    EXPECT_EQ(hd->GetRowBytes(), 3840u);
    EXPECT_EQ(hd->GetBufferSize(), 4147200u);
    hd->Release();
}

TEST(Frames, BadSizesAndFormatsAreRefused)
{
    // Each case breaks one rule, apart from "huge", which guards against overflow: in 32 bits
    // 0xFFFFFFFF * 4 * 0xFFFFFFFF wraps round to 4, so a check made on the product would let it
    // pass.
    const struct {
        const char* name;
        uint32_t format, width, height;
    } cases[] = {
        {"zero width", VynFourCC("yuva"), 0, 1080},
        {"zero height", VynFourCC("argb"), 1920, 0},
        {"wider than 8K", VynFourCC("argb"), 7681, 1},
        {"taller than 8K", VynFourCC("2vuy"), 1, 4321},
        {"huge", VynFourCC("argb"), 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"unknown format", VynFourCC("v210"), 1920, 1080},
        {"no format", 0, 1920, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as success, the opposite of what is expected, so a refusal that forgets to set
        // the result is noticed.
        HRESULT result = S_OK;
        EXPECT_EQ(CVynSwitcherFrame::CreateInstance(result, c.format, c.width, c.height), nullptr);
        EXPECT_EQ(result, E_INVALIDARG);
    }
}

TEST(Frames, QueryInterfaceAndReferences)
{
    HRESULT result = E_FAIL;
    CVynSwitcherFrame* frame = CVynSwitcherFrame::CreateInstance(result, VynFourCC("xrgb"), 16, 16);
    ASSERT_NE(frame, nullptr);
    // A missing out pointer is refused even though the frame does support the interface asked for.
    EXPECT_EQ(frame->QueryInterface(IID_IVynSwitcherFrame, nullptr), E_POINTER);
    EXPECT_EQ(frame->GetBytes(nullptr), E_POINTER);
    IVynSwitcherFrame* same = nullptr;
    ASSERT_EQ(frame->QueryInterface(IID_IVynSwitcherFrame, reinterpret_cast<LPVOID*>(&same)), S_OK);
    EXPECT_EQ(same, frame);
    // Filled with a non-null address so that the null seen below proves that a failed query clears
    // the caller's pointer.
    void* other = &other;
    EXPECT_EQ(frame->QueryInterface(IID_IVynSwitcherMultiView, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // The frame was made with one reference and the successful query added a second. The failed
    // queries must have added none, or these counts would not run 1, 0.
    EXPECT_EQ(same->Release(), 1u);
    EXPECT_EQ(frame->Release(), 0u);
}

// Collects manufacturing test results. The object lives on the test's stack, so Release only
// counts down and never deletes; the count starts at 1 for the test's own hold.
class TestResults : public IVynSwitcherMfgTestCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t code, uint32_t result) override
    {
        // Appended without a lock: the test feeds and reads on one thread and relies on Notify
        // having run by the time Feed returns.
        results.emplace_back(code, result);
        return S_OK;
    }
    std::atomic<int> refs{1};
    std::vector<std::pair<uint32_t, uint32_t>> results;
};

// Gives each test a root without a connection, plus two of its member interfaces. Messages the
// root sends end up in `sent`, and `sendResult` decides what the root is told about each send.
class RootMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        // The hook captures the fixture, so the root must be gone before the fixture is; TearDown
        // waits for that.
        root->SetSendHookForTesting([this](const uint8_t* p, uint16_t n) {
            std::lock_guard<std::mutex> l(mu);
            sent.emplace_back(p, p + n);
            return sendResult;
        });
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherMfgTest, reinterpret_cast<LPVOID*>(&mfg)), S_OK);
        ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherSaveRecall, reinterpret_cast<LPVOID*>(&saveRecall)), S_OK);
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp returns early and TearDown still runs, so these pointers may be
        // null here.
        if (mfg)
            mfg->Release();
        if (saveRecall)
            saveRecall->Release();
        root->Release();
        // The last release need not destroy the root on the spot, so the count of live roots is
        // polled for up to three seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (CVynSwitcher::LiveRootsForTesting() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), 0);
    }
    std::vector<Bytes> Sent()
    {
        std::lock_guard<std::mutex> l(mu);
        return sent;
    }
    // Taken by value because the parser is given a writable pointer. The length is passed in 16
    // bits, so a message must stay within 65535 bytes.
    void Feed(Bytes b) { TyvClientAtomParser(root, nullptr, uint16_t(b.size()), b.data()); }

    CVynSwitcher* root = nullptr;
    IVynSwitcherMfgTest* mfg = nullptr;
    IVynSwitcherSaveRecall* saveRecall = nullptr;
    std::mutex mu;
    std::vector<Bytes> sent;
    HRESULT sendResult = S_OK;
};

TEST_F(RootMembers, TestsGoOutWithTheirNumberAndValue)
{
    // A code's position in this table is the number expected in byte 8 of the message, so the
    // order matters. "tbar" at index 12 with value 0x0102030C goes out as 12, three zero bytes,
    // then 1, 2, 3, 12.
    const uint32_t codes[16] = {VynFourCC("none"), VynFourCC("rs42"), VynFourCC("fmem"), VynFourCC("hdmi"),
                                VynFourCC("rsta"), VynFourCC("btns"), VynFourCC("lcda"), VynFourCC("tcmt"),
                                VynFourCC("leds"), VynFourCC("lcds"), VynFourCC("dial"), VynFourCC("ball"),
                                VynFourCC("tbar"), VynFourCC("hpic"), VynFourCC("usCn"), VynFourCC("hCEC")};
    for (uint8_t n = 0; n < 16; ++n)
        EXPECT_EQ(mfg->PerformTest(codes[n], 0x01020300u + n), S_OK);
    auto out = Sent();
    ASSERT_EQ(out.size(), 16u);
    for (uint8_t n = 0; n < 16; ++n)
        EXPECT_EQ(out[n], (Bytes{0, 16, 0, 0, 'M', 'f', 'g', 'T', n, 0, 0, 0, 1, 2, 3, n}));
    // Codes are case-sensitive: this one differs from "tbar" in its last letter, is refused and
    // sends nothing.
    EXPECT_EQ(mfg->PerformTest(VynFourCC("tbaR"), 1), E_INVALIDARG);
    EXPECT_EQ(Sent().size(), 16u);
    // From here the hook reports failure, which PerformTest has to hand on to its caller.
    sendResult = E_FAIL;
    EXPECT_EQ(mfg->PerformTest(VynFourCC("tbar"), 1), E_FAIL);
}

TEST_F(RootMembers, ResultsReachTheSubscribersExceptForSilentTests)
{
    TestResults results;
    EXPECT_EQ(mfg->AddCallback(nullptr), E_INVALIDARG);
    ASSERT_EQ(mfg->AddCallback(&results), S_OK);
    // Numbers 12, 0 and 15 are reported. 6 ("lcda") and 13 ("hpic") are real tests whose results
    // are kept quiet, while 16 and 255 lie past the last of the 16 tests.
    for (uint8_t n : {12, 6, 13, 16, 255, 0, 15}) {
        Bytes r = {0, 12, 0, 0, 'M', 'f', 'g', 'R', n, uint8_t(n + 1), 0, 0};
        Feed(r);
    }
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(results.results, (R{{VynFourCC("tbar"), 13}, {VynFourCC("none"), 1}, {VynFourCC("hCEC"), 16}}));
    // Removing works once; the second attempt finds no such subscriber. The count of 1 at the end
    // shows that the root gave back the reference it took.
    EXPECT_EQ(mfg->RemoveCallback(&results), S_OK);
    EXPECT_EQ(mfg->RemoveCallback(&results), E_INVALIDARG);
    EXPECT_EQ(results.refs, 1);
}

TEST_F(RootMembers, OnlyTheStartupStateIsSavedOrCleared)
{
    EXPECT_EQ(saveRecall->Save(kVynSaveRecallStartupState), S_OK);
    EXPECT_EQ(saveRecall->Clear(kVynSaveRecallStartupState), S_OK);
    // Refused before anything is sent, which is why two messages are counted below and not four.
    EXPECT_EQ(saveRecall->Save(VynFourCC("none")), E_INVALIDARG);
    EXPECT_EQ(saveRecall->Clear(0), E_INVALIDARG);
    auto out = Sent();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Bytes{0, 12, 0, 0, 'S', 'R', 's', 'v', 0, 0, 0, 0}));
    EXPECT_EQ(out[1], (Bytes{0, 12, 0, 0, 'S', 'R', 'c', 'l', 0, 0, 0, 0}));
}

TEST_F(RootMembers, MembersShareTheRootsIdentity)
{
    IVynSwitcher* viaMfg = nullptr;
    ASSERT_EQ(mfg->QueryInterface(IID_IVynSwitcher, reinterpret_cast<LPVOID*>(&viaMfg)), S_OK);
    // Asking a member for the root's interface must give the very same pointer, as COM compares
    // objects by identity.
    EXPECT_EQ(viaMfg, static_cast<IVynSwitcher*>(root));
    // Counting through a member moves the root's own count, so holding a member keeps the whole
    // root alive. The two releases at the end balance this AddRef and the query above.
    const ULONG count = root->AddRef();
    EXPECT_EQ(saveRecall->AddRef(), count + 1);
    EXPECT_EQ(saveRecall->Release(), count);
    root->Release();
    viaMfg->Release();
}

} // namespace
